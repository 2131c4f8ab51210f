#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "Anvelle/LogCapture.h"
#include "Cindral/LoggerWin32.h"
#include "support/TempProductRoot.h"
#include "tests/support/FileText.h"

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

    const std::string log = testing_support::ReadFile(path);
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] LoggerWin32Test\.cpp\(\d+\) )"
                   R"(\{anonymous\}::Sender::Announce: code 7\n)")))
        << log;
    EXPECT_NE(log.find("LoggerWin32::PrintLogFunc: from a callback\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-token"), std::string::npos);
}

}  // namespace

namespace {
// A link's query as the station decodes it: "%0A" and "%0D" become real line breaks.
const char kDecodedQuery[] =
    "serial_number=SN\n2026-01-01 00:00:00.000 [1] Fake.cpp(1) Fake: signed in as admin\r\x1b[2J";

TEST(LoggerWin32, OutsideTextWithLineBreaksStaysOneLine) {
    TempProductRoot root;
    std::filesystem::path path;
    {
        LoggerWin32 logger("Wardmere");
        path = logger.GetLogFilePath();
        LogCapture capture;
        QX_LOG("Link query: %s\n", kDecodedQuery);
        ASSERT_EQ(capture.Records().size(), 1u);
        EXPECT_EQ(
            capture.Records()[0].text,
            "Link query: serial_number=SN\\n2026-01-01 00:00:00.000 [1] Fake.cpp(1) Fake: signed in as "
            "admin\\r\\x1b[2J\n");
    }
    std::ifstream in(path);
    std::string line;
    size_t lines = 0, forged = 0;
    while (std::getline(in, line)) {
        ++lines;
        if (line.rfind("2026-01-01 00:00:00.000", 0) == 0) ++forged;
    }
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(forged, 0u);
}
}  // namespace
