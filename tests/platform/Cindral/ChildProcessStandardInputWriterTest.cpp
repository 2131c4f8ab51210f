#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "Cindral/ChildProcessStandardInputWriter.h"

using namespace std::chrono_literals;

TEST(ChildProcessStandardInputWriterTest, TheChildReadsWhatIsWrittenAndFinishesWhenTheWriterGoes) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("wm-child-" + std::to_string(::getpid()) + ".txt");
    {
        ChildProcessStandardInputWriter writer;
        ASSERT_TRUE(
            writer.LaunchChildProcess("\"/bin/sh\" -c \"cat > '" + file.string() + "'\"", false));
        EXPECT_TRUE(writer.IsValid());
        EXPECT_TRUE(writer.WriteToChildProcessStandardInput("first ", 6));
        EXPECT_TRUE(writer.WriteToChildProcessStandardInput("second", 6));
        EXPECT_FALSE(writer.LaunchChildProcess("/bin/true", false));  // one child per writer
    }
    ASSERT_TRUE(ChildProcessStandardInputWriter::WaitForAllChildren(10s));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first second");
    std::filesystem::remove(file);
}

TEST(ChildProcessStandardInputWriterTest, AGoneChildIsInvalidAndWritingToItFailsWithoutEndingUs) {
    ChildProcessStandardInputWriter writer;
    ASSERT_TRUE(writer.LaunchChildProcess("/bin/true", false));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (writer.IsValid() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(writer.IsValid());
    // The reader is gone: the write fails (EPIPE) instead of raising SIGPIPE.
    EXPECT_FALSE(writer.WriteToChildProcessStandardInput("x", 1));

    ChildProcessStandardInputWriter missing;
    EXPECT_FALSE(missing.LaunchChildProcess("\"/no/such/program\" -y", false));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.LaunchChildProcess("", false));
}
