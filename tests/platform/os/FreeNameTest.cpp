/*
 * Tests finding an unused file name and moving files onto one. FreeName only reports a name,
 * whereas MoveToFreeName also takes it, so the latter is tried with names already in use, across
 * file systems and from many threads at once. The checks are that each file keeps its bytes, that
 * existing files stay untouched and that no source or temporary remains.
 */
#include "os/FreeName.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/TempProductRoot.h"

namespace fs = std::filesystem;

namespace {
// The stream is a temporary, so it is closed and the text written out before the path is returned.
// An existing file is overwritten.
fs::path Write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    return file;
}
}  // namespace

TEST(FreeName, TheNameItselfThenTheFirstNumberedOneNothingIsAt) {
    TempProductRoot root;
    const fs::path wanted = root.Path() / "report.pdf";
    EXPECT_EQ(os::FreeName(wanted), wanted);
    Write(wanted, "x");
    // The number goes before the extension and counting starts at 1.
    EXPECT_EQ(os::FreeName(wanted), root.Path() / "report (1).pdf");
    // A dangling link holds its name as well as a file does.
    fs::create_symlink(root.Path() / "gone", root.Path() / "report (1).pdf");
    // A check that follows links would call the dangling one absent and offer "report (1).pdf"
    // again, so the link itself has to count.
    EXPECT_EQ(os::FreeName(wanted), root.Path() / "report (2).pdf");
    EXPECT_EQ(os::FreeName(root.Path() / "notes"), root.Path() / "notes");
}

TEST(MoveToFreeName, FilesOfOneNameEachKeepTheirBytesAndWhatWasThereStays) {
    TempProductRoot root;
    const fs::path folder = root.Path() / "Documents";
    fs::create_directories(folder);
    const fs::path wanted = Write(folder / "report.txt", "the ward's own");
    // The original holds the plain name, so "first" becomes "report (1).txt"; "second" then finds
    // that taken as well and becomes "report (2).txt".
    for (const char* text : {"first", "second"}) {
        const fs::path from = Write(root.Path() / (std::string(text) + ".part"), text);
        const fs::path taken = os::MoveToFreeName(from, wanted);
        EXPECT_FALSE(fs::exists(from)) << text;
        EXPECT_EQ(testing_support::ReadFile(taken), text);
    }
    EXPECT_EQ(testing_support::ReadFile(wanted), "the ward's own");
    EXPECT_EQ(testing_support::ReadFile(folder / "report (1).txt"), "first");
    EXPECT_EQ(testing_support::ReadFile(folder / "report (2).txt"), "second");
    // Nothing to move: nothing taken, and the names stay free.
    EXPECT_TRUE(os::MoveToFreeName(root.Path() / "missing", wanted).empty());
    EXPECT_FALSE(fs::exists(folder / "report (3).txt"));
}

TEST(MoveToFreeName, FromAnotherFileSystemTheCopyMovesInAndNothingIsLeftBehind) {
    TempProductRoot root;
    const fs::path shm = "/dev/shm";
    struct stat here {
    }, there{};
    // On a single file system a plain rename would do, and the copying path would not be
    // exercised, so the test is skipped.
    if (::stat(root.Path().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system beside the temporary folder";
    // The process id keeps test runs going on at the same time apart in this shared folder.
    const fs::path from =
        Write(shm / ("wm-free-name-" + std::to_string(::getpid())), "from elsewhere");
    const fs::path wanted = Write(root.Path() / "scan.jpg", "kept");
    EXPECT_EQ(os::MoveToFreeName(from, wanted), root.Path() / "scan (1).jpg");
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(testing_support::ReadFile(root.Path() / "scan (1).jpg"), "from elsewhere");
    EXPECT_EQ(testing_support::ReadFile(wanted), "kept");
    // A search limited to position 0 is a prefix test: no hidden file starting with ".scan" may
    // remain from the copy.
    for (const auto& entry : fs::directory_iterator(root.Path()))
        EXPECT_NE(entry.path().filename().string().rfind(".scan", 0), 0u) << entry.path();
}

// Files given one name at the same instant (two snapshots saved at once): each claims a name of
// its own, none is replaced, none is lost.
TEST(MoveToFreeName, FilesMovedToOneNameAtOnceEachKeepAFileOfTheirOwn) {
    TempProductRoot root;
    const fs::path wanted = root.Path() / "Snapshot.jpg";
    constexpr int kFiles = 16;
    // Sized in advance, so each thread writes only its own element and needs no lock.
    std::vector<fs::path> taken(kFiles);
    std::atomic<int> ready{0};
    std::vector<std::thread> movers;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path from = Write(root.Path() / (std::to_string(i) + ".part"), std::to_string(i));
        // The index and source path are copied because they change or end with each pass of the
        // loop. The rest is shared by reference and outlives the threads, which are joined below.
        movers.emplace_back([&, i, from] {
            // Holds every thread until all 16 have started, so that the moves really compete for
            // the same name.
            ++ready;
            while (ready < kFiles) std::this_thread::yield();
            taken[i] = os::MoveToFreeName(from, wanted);
        });
    }
    for (auto& mover : movers) mover.join();
    std::set<fs::path> names;
    for (int i = 0; i < kFiles; ++i) {
        // Matching content to index shows that each returned path holds that mover's own file, not
        // another's.
        EXPECT_EQ(testing_support::ReadFile(taken[i]), std::to_string(i)) << taken[i];
        names.insert(taken[i]);
    }
    // The set drops duplicates, so 16 entries mean that no two movers were given the same name.
    EXPECT_EQ(names.size(), static_cast<size_t>(kFiles));
    // Exactly 16 entries also means that the ".part" sources are gone and nothing extra was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), kFiles);
}
