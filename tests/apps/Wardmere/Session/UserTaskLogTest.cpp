/*
 * Checks the lines that UserTaskLog writes and how session_history reads them back. OpenEntry
 * begins an entry and CloseEntry writes it, with the time between them on the fixture's clock as
 * its duration. A line has nine fields separated by commas and ends in CR LF, so separators inside
 * a name or id must be replaced, or the reader would find shifted fields or a further entry.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/Session/SessionHistory.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "tests/support/FileText.h"
#include "tests/support/TempProductRoot.h"

namespace {

TEST(UserTaskLogFields, DurationAndNames) {
    EXPECT_EQ(UserTaskLog::FormatDuration(3909), "01h  05m  09s");
    // Hours are not carried over into days and may take more than two digits.
    EXPECT_EQ(UserTaskLog::FormatDuration(125 * 3600), "125h  00m  00s");
    // Comma, CR and LF each become one space, so the length stays the same and both gaps are two
    // spaces wide.
    EXPECT_EQ(UserTaskLog::CleanNameField("a, b\r\nc"), "a  b  c");
}

class UserTaskLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserTaskLog::SetClockForTests([this] { return now; });
    }
    void TearDown() override { UserTaskLog::SetClockForTests(nullptr); }
    TempProductRoot root;
    std::time_t now = 1700000000;
};

TEST_F(UserTaskLogTest, ALineBreakInANameCannotForgeALine) {
    UserTaskLog log;
    EXPECT_FALSE(log.CloseEntry(nullptr)) << "nothing open";
    EXPECT_FALSE(std::filesystem::exists(UserTaskLog::LogFile()));
    OutboundConnectionResult result;
    // Written as it stands, this name would end the line and add a second one with nine fields of
    // its own.
    result.remoteName = "ROBOT-1\r\nevil, Unknown, X, 01/01/20, 00:00, 00h  00m  01s, 1, x, forged";
    result.sipSessionId = "id\nforged";
    log.OpenEntry(result, "ann");
    now += 10;
    EXPECT_TRUE(log.CloseEntry(nullptr));  // application exit: reason of code 0
    const std::string content = testing_support::ReadFile(UserTaskLog::LogFile());
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1);
    EXPECT_NE(content.find(", Application closed, id forged\r\n"), std::string::npos) << content;
    const Json::Value details =
        session_history::LineToDetails(content.substr(0, content.size() - 2));
    EXPECT_EQ(details["sessionId"].asString(), "id forged");
    EXPECT_EQ(details["duration"].asString(), "00h  00m  10s");
}

TEST_F(UserTaskLogTest, AnEntryAfterALineCutShortStartsOnANewLine) {
    std::filesystem::create_directories(UserTaskLog::LogFolder());
    // The file ends in the middle of a line. The new entry has to begin with a line break, or it
    // would be joined to the fragment.
    std::ofstream(UserTaskLog::LogFile(), std::ios::binary)
        << "u, Unknown, R1, 01/02/24, 10:00, 00h  01m  00s, 1.0, ok, s1\r\nu, Unkn";
    UserTaskLog log;
    OutboundConnectionResult result;
    result.remoteName = "ROBOT-2";
    result.sipSessionId = "s2";
    log.OpenEntry(result, "ann");
    ASSERT_TRUE(log.CloseEntry(nullptr));
    auto details = session_history::ReadSessionDetails(UserTaskLog::LogFile());
    ASSERT_TRUE(details);
    ASSERT_FALSE(details->empty());
    EXPECT_EQ((*details)[0]["officialName"].asString(), "ROBOT-2");
    EXPECT_EQ((*details)[0]["sessionId"].asString(), "s2");
    EXPECT_EQ((*details)[details->size() - 1]["sessionId"].asString(), "s1");
}

TEST_F(UserTaskLogTest, HistoryShowsTheLastTenLinesNewestFirst) {
    std::filesystem::create_directories(UserTaskLog::LogFolder());
    {
        std::ofstream out(UserTaskLog::LogFile(), std::ios::binary);
        // An empty line follows each entry and must not count towards the ten. With the short line
        // at the end, the ten are that one and s25 down to s17.
        for (int i = 1; i <= 25; ++i)
            out << "u, Unknown, R" << i << ", 01/02/24, 10:00, 75:30, 1.0, ok, s" << i << "\r\n\n";
        out << "u, Unknown, short, 01/02/24, 10:00, 00h  01m  00s\n";
    }
    auto details = session_history::ReadSessionDetails(UserTaskLog::LogFile());
    ASSERT_TRUE(details);
    ASSERT_EQ(details->size(), 10u);
    EXPECT_EQ((*details)[0]["officialName"].asString(), "short");
    EXPECT_EQ((*details)[0]["sessionId"].asString(), "???");
    EXPECT_EQ((*details)[1]["sessionId"].asString(), "s25");
    // 75:30 is minutes and seconds, and 75 minutes are 1 h 15 min.
    EXPECT_EQ((*details)[1]["duration"].asString(), "01h  15m  30s");
    EXPECT_EQ((*details)[9]["sessionId"].asString(), "s17");

    // An empty file still raises the event, with an empty list. A file that is gone raises none,
    // so the count stays at 1.
    std::ofstream(UserTaskLog::LogFile(), std::ios::trunc).close();
    RecordingOutputs page;
    EXPECT_TRUE(session_history::RaiseSessionDetails(page.Outputs(), UserTaskLog::LogFile()));
    EXPECT_EQ(page.events.at(0), (std::pair<std::string, std::string>{"/session-details", "[]"}));
    std::filesystem::remove(UserTaskLog::LogFile());
    EXPECT_FALSE(session_history::RaiseSessionDetails(page.Outputs(), UserTaskLog::LogFile()));
    EXPECT_EQ(page.events.size(), 1u);
}
}  // namespace
