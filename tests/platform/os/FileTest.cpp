/*
 * Tests replacing, reading and locking files in a real temporary folder. A save writes a temporary
 * beside the target and then puts it in the target's place; a hook called at named steps lets the
 * tests stop a save in between, either by refusing the step or by killing a forked child. The
 * checks then look at content, permission bits and leftover directory entries.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/File.h"
#include "os/FileLock.h"
#include "tests/support/TempProductRoot.h"

namespace fs = std::filesystem;

namespace {
// Masks off the file type and keeps the permission, set-id and sticky bits. If stat fails, the
// zeroed struct gives 0, which matches none of the expected modes.
mode_t ModeOf(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}
std::string Read(const fs::path& file) {
    std::string text;
    EXPECT_EQ(os::ReadRegularFile(file, &text), os::ReadResult::Ok) << file;
    return text;
}
}  // namespace

TEST(ReplaceFile, NewFileGetsItsModeExistingKeepsItsOwnOwnerOnlyForcesPrivate) {
    TempProductRoot root;
    const fs::path file = root.Path() / "settings.ini";
    ASSERT_TRUE(os::ReplaceFile(file, "a", {0640, false}));
    EXPECT_EQ(Read(file), "a");
    EXPECT_EQ(ModeOf(file), 0640u);
    ::chmod(file.c_str(), 0604);
    ASSERT_TRUE(os::ReplaceFile(file, "bb"));
    EXPECT_EQ(Read(file), "bb");
    // The second save names no mode, so the 0604 set by hand survives although the content was
    // replaced.
    EXPECT_EQ(ModeOf(file), 0604u);
    ASSERT_TRUE(os::ReplaceFile(file, "ccc", {0644, true}));
    // Owner-only wins over both the requested 0644 and the existing 0604.
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()),
              1);  // no leftovers
}

TEST(ReplaceFile, AFailedSaveLeavesTheOldContentAndNoTemporary) {
    TempProductRoot root;
    const fs::path file = root.Path() / "prefs.xml";
    ASSERT_TRUE(os::ReplaceFile(file, "old"));
    // Returning false at "written" makes the save fail once its temporary is on disk, the point
    // where a leftover could remain.
    os::testing::SetSaveStepHook(
        [](const char* step, const fs::path&) { return std::string(step) != "written"; });
    EXPECT_FALSE(os::ReplaceFile(file, "new"));
    // The hook is shared by the whole process; left in place, it would make later saves fail too.
    os::testing::SetSaveStepHook(nullptr);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), 1);
    // A folder that does not exist: nothing written, errno says why.
    EXPECT_FALSE(os::ReplaceFile(root.Path() / "missing" / "x", "y"));
    EXPECT_EQ(errno, ENOENT);
}

namespace {
// A save killed once its temporary is on disk, as power loss or a kill would leave it.
fs::path KilledSave(const fs::path& file, const std::string& content) {
    // Forking confines the kill to the child, and the hook set there does not affect this process.
    const pid_t child = ::fork();
    if (child == 0) {
        os::testing::SetSaveStepHook([](const char* step, const fs::path&) {
            // SIGKILL cannot be caught, so no cleanup runs and the temporary stays behind.
            if (std::string(step) == "written") ::raise(SIGKILL);
            return true;
        });
        os::ReplaceFile(file, content);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms that the child died by a signal and did not finish the save and exit normally.
    EXPECT_TRUE(WIFSIGNALED(status));
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (os::IsTemporaryOf(entry.path(), file)) return entry.path();
    // An empty path means no temporary was found; callers assert on it.
    return {};
}
}  // namespace

TEST(ReplaceFile, TheNextSaveRemovesTemporariesOfKilledSavesOnlyOfItsFileAndNotOneUnderWay) {
    TempProductRoot root;
    const fs::path file = root.Path() / "ServerCache.dat";
    const fs::path other = root.Path() / "Other.dat";
    const fs::path stale = KilledSave(file, "secret copy");
    ASSERT_FALSE(stale.empty());
    EXPECT_FALSE(os::IsTemporaryOf(stale, other));
    const fs::path otherStale = KilledSave(other, "x");
    ASSERT_FALSE(otherStale.empty());
    const fs::path older = root.Path() / ".ServerCache.dat.tmp-Ab12Cd";  // an older build's name
    std::ofstream(older) << "half";
    std::ofstream(root.Path() / "keep.txt") << "x";

    const fs::path underWay = os::WriteTemporaryBeside(file, "pending");  // this process's own
    ASSERT_FALSE(underWay.empty());
    // This one save must clear both abandoned temporaries of its own file, yet leave the one that
    // this running process may still commit.
    ASSERT_TRUE(os::ReplaceFile(file, "new"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(otherStale));  // another file's: its own next save removes it
    EXPECT_TRUE(fs::exists(root.Path() / "keep.txt"));
    // The pending temporary is still usable after another save of the same file, and the later
    // commit wins over "new".
    ASSERT_TRUE(os::CommitTemporary(underWay, file));
    EXPECT_EQ(Read(file), "pending");
}

TEST(ReadRegularFile, OnlyRegularFilesAreReadNothingBlocks) {
    TempProductRoot root;
    std::ofstream(root.Path() / "plain") << "text";
    fs::create_directory(root.Path() / "folder");
    ASSERT_EQ(::mkfifo((root.Path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(root.Path() / "plain", root.Path() / "link");
    // Links are followed. Opening a fifo for reading would normally wait for a writer, so it has
    // to be recognised without blocking. A path below a plain file counts as missing.
    const struct {
        const char* name;
        os::ReadResult result;
    } cases[] = {
        {"plain", os::ReadResult::Ok},        {"link", os::ReadResult::Ok},
        {"missing", os::ReadResult::Missing}, {"folder", os::ReadResult::NotRegular},
        {"fifo", os::ReadResult::NotRegular}, {"plain/below", os::ReadResult::Missing},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that a failed read empties the output and does not leave old
        // text in it.
        std::string text = "stale";
        EXPECT_EQ(os::ReadRegularFile(root.Path() / c.name, &text), c.result) << c.name;
        EXPECT_EQ(text, c.result == os::ReadResult::Ok ? "text" : "") << c.name;
    }
    // The output may be null when only the result matters. This device never reaches an end, so
    // its type has to stop the read.
    EXPECT_EQ(os::ReadRegularFile("/dev/zero", nullptr), os::ReadResult::NotRegular);
    // The file holds 4 bytes against a limit of 3.
    EXPECT_EQ(os::ReadRegularFile(root.Path() / "plain", nullptr, 3), os::ReadResult::TooLarge);
}

TEST(FileLock, ALinkOrAFolderIsRefusedAndTheLockExcludesASecondHolder) {
    TempProductRoot root;
    const fs::path lock = root.Path() / "a.lock";
    os::FileLock first(lock);
    ASSERT_TRUE(first.Valid());
    ASSERT_TRUE(first.TryLock());
    os::FileLock second(lock);  // another open file description: flock excludes it
    ASSERT_TRUE(second.Valid());
    EXPECT_FALSE(second.TryLock());
    first.Unlock();
    EXPECT_TRUE(second.TryLock());

    fs::create_symlink(lock, root.Path() / "link.lock");
    // Refused although the link points at a valid lock file: the last part of the path must not be
    // a link.
    EXPECT_FALSE(os::FileLock(root.Path() / "link.lock").Valid());
    fs::create_directory(root.Path() / "dir.lock");
    EXPECT_FALSE(os::FileLock(root.Path() / "dir.lock").Valid());
}
