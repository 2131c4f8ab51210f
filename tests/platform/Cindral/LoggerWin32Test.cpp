#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "Anvelle/LogCapture.h"
#include "Cindral/LoggerWin32.h"
#include "support/TempProductRoot.h"

namespace {

struct Sender {
    void Announce(int code) { QX_LOG("code %d", code); }
};

TEST(LoggerWin32, WritesLinesWithFileLineAndFunctionToTheLogFile) {
    TempProductRoot root;
    std::filesystem::path path;
    {
        LoggerWin32 logger("Wardmere");
        ASSERT_EQ(LoggerWin32::inst(), &logger);
        ASSERT_TRUE(logger.IsFileOpen());
        path = logger.GetLogFilePath();
        LogCapture capture;  // other sinks still see the records
        Sender().Announce(7);
        LoggerWin32::PrintLogFunc("from a callback\n");
        logger.updateAuthToken("secret-token");
        EXPECT_EQ(capture.Count("code 7"), 1u);
    }
    EXPECT_EQ(LoggerWin32::inst(), nullptr);
    EXPECT_EQ(path, root.Path() / "logs" / "Wardmere.log");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] LoggerWin32Test\.cpp\(\d+\) )"
                        R"(\{anonymous\}::Sender::Announce: code 7\n)")))
        << log;
    EXPECT_NE(log.find("LoggerWin32::PrintLogFunc: from a callback\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-token"), std::string::npos);
}

}  // namespace
