#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/File.h"
#include "os/FileLock.h"
#include "tests/support/TempProductRoot.h"

namespace fs = std::filesystem;

namespace {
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
    EXPECT_EQ(ModeOf(file), 0604u);
    ASSERT_TRUE(os::ReplaceFile(file, "ccc", {0644, true}));
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()),
              1);  // no leftovers
}

TEST(ReplaceFile, AFailedSaveLeavesTheOldContentAndNoTemporary) {
    TempProductRoot root;
    const fs::path file = root.Path() / "prefs.xml";
    ASSERT_TRUE(os::ReplaceFile(file, "old"));
    os::testing::SetSaveStepHook(
        [](const char* step, const fs::path&) { return std::string(step) != "written"; });
    EXPECT_FALSE(os::ReplaceFile(file, "new"));
    os::testing::SetSaveStepHook(nullptr);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), 1);
    // A folder that does not exist: nothing written, errno says why.
    EXPECT_FALSE(os::ReplaceFile(root.Path() / "missing" / "x", "y"));
    EXPECT_EQ(errno, ENOENT);
}

TEST(ReplaceFile, StaleTemporariesOfTheFileAreRemovedOthersStay) {
    TempProductRoot root;
    const fs::path file = root.Path() / "ServerCache.dat";
    const fs::path stale = os::WriteTemporaryBeside(file, "half");
    ASSERT_FALSE(stale.empty());
    EXPECT_TRUE(os::IsTemporaryOf(stale, file));
    EXPECT_FALSE(os::IsTemporaryOf(stale, root.Path() / "Other.dat"));
    std::ofstream(root.Path() / "keep.txt") << "x";
    os::RemoveStaleTemporaries(file);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(root.Path() / "keep.txt"));
}

TEST(ReadRegularFile, OnlyRegularFilesAreReadNothingBlocks) {
    TempProductRoot root;
    std::ofstream(root.Path() / "plain") << "text";
    fs::create_directory(root.Path() / "folder");
    ASSERT_EQ(::mkfifo((root.Path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(root.Path() / "plain", root.Path() / "link");
    const struct {
        const char* name;
        os::ReadResult result;
    } cases[] = {
        {"plain", os::ReadResult::Ok},        {"link", os::ReadResult::Ok},
        {"missing", os::ReadResult::Missing}, {"folder", os::ReadResult::NotRegular},
        {"fifo", os::ReadResult::NotRegular}, {"plain/below", os::ReadResult::Missing},
    };
    for (const auto& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(os::ReadRegularFile(root.Path() / c.name, &text), c.result) << c.name;
        EXPECT_EQ(text, c.result == os::ReadResult::Ok ? "text" : "") << c.name;
    }
    EXPECT_EQ(os::ReadRegularFile("/dev/zero", nullptr), os::ReadResult::NotRegular);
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
    EXPECT_FALSE(os::FileLock(root.Path() / "link.lock").Valid());
    fs::create_directory(root.Path() / "dir.lock");
    EXPECT_FALSE(os::FileLock(root.Path() / "dir.lock").Valid());
}
