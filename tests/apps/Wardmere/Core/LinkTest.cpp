// Links of a station object: an empty one is named, logged once and answers its default; a copy
// of a set lists its own links.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/Core/Link.h"

namespace {

// notALink is an ordinary member among the links; LinkCount answers 4, so only WM_LINK members are
// counted.
struct Sample : LinkSet {
    Sample() : LinkSet("Sample") {}
    int notALink = 7;
    WM_LINK(int(), number);
    WM_LINK(std::string(const std::string&), echo);
    WM_LINK(int&(), reference);
    WM_LINK(void(), action);
};

// echo is connected, so the other three are listed, in the order of their declaration. Calling
// number twice but finding one log record shows that the message is given once per link.
TEST(Link, EmptyLinksAreNamedInOrderAndAnswerTheirDefaultLoggingOnce) {
    LogCapture log;
    Sample sample;
    sample.echo = [](const std::string& text) { return text + "!"; };
    EXPECT_EQ(sample.LinkCount(), 4u);
    EXPECT_EQ(sample.Unconnected(), (std::vector<std::string>{"number", "reference", "action"}));
    EXPECT_FALSE(sample.ReportUnconnected());
    EXPECT_TRUE(log.Contains("Sample has 3 unconnected link(s): number, reference, action."));

    EXPECT_EQ(sample.echo("hi"), "hi!");
    EXPECT_EQ(sample.number(), 0);
    EXPECT_EQ(sample.number(), 0);
    // Even an empty link that returns a reference must refer to a real int, here one holding 0.
    EXPECT_EQ(sample.reference(), 0);
    sample.action();
    EXPECT_EQ(log.Count("link Sample.number is not connected"), 1u);
    EXPECT_EQ(log.Count("link Sample.action is not connected"), 1u);
}

// The copy takes over number as it was at that moment. Emptying the original afterwards leaves the
// copy's target in place, so the copy still answers 3 while the original has four empty links.
TEST(Link, ACopyChecksItsOwnLinks) {
    Sample original;
    original.number = [] { return 3; };
    Sample copy = original;
    original.number = nullptr;
    copy.action = [] {};
    copy.reference = []() -> int& {
        static int value = 5;
        return value;
    };
    copy.echo = [](const std::string& text) { return text; };
    EXPECT_TRUE(copy.Unconnected().empty());
    EXPECT_TRUE(copy.ReportUnconnected());
    EXPECT_EQ(copy.number(), 3);
    EXPECT_EQ(original.Unconnected().size(), 4u);
}

// A placeholder counts as connected, so the link's own message does not appear. Both placeholders
// carry the same text, and calling both leaves one record.
TEST(Link, ATargetNotBuiltYetSaysSoOnceAndAnswersItsValue) {
    LogCapture log;
    Sample sample;
    sample.number = NotBuiltYetAnswering("the sample panel", -1);
    sample.action = NotBuiltYet<void()>("the sample panel");
    EXPECT_TRUE(sample.number ? true : false);
    EXPECT_EQ(sample.number(), -1);
    sample.action();
    EXPECT_EQ(log.Count("the sample panel is not available in this build."), 1u);
}

}  // namespace
