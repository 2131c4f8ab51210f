// The one limiter of page-caused lines: per kind, the first lines of an interval and then a
// count; for all kinds together, a budget of bytes per interval. The station's own lines never
// pass through it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Anvelle/Logger.h"
#include "Anvelle/PageLog.h"

namespace {

using Anvelle::PageLineKind;
using Anvelle::PageLogLimiter;
using namespace std::chrono_literals;

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

TEST(PageLog, AKindWritesItsFirstLinesOfAnIntervalAndCountsTheRestIntoItsNextLine) {
    PageLogLimiter limiter({10s, 10min, 1u << 20});
    const PageLineKind key{"key"}, console{"console", 3};
    const auto t0 = PageLogLimiter::Clock::now();

    EXPECT_EQ(limiter.Admit(key, "key 1", t0), std::vector<std::string>{"key 1"});
    for (int i = 2; i <= 4; ++i) EXPECT_TRUE(limiter.Admit(key, "key", t0 + 9s).empty());
    std::string written;
    for (int i = 1; i <= 5; ++i)
        written += Joined(limiter.Admit(console, "console " + std::to_string(i), t0 + 1s));
    EXPECT_EQ(written, "console 1\nconsole 2\nconsole 3\n");

    // The interval of each kind is its own; the count goes with the kind's next line.
    EXPECT_EQ(limiter.Admit(key, "key 5", t0 + 10s),
              std::vector<std::string>{"key 5 (3 more like it before, not logged)"});
    EXPECT_TRUE(limiter.Admit(key, "key 6", t0 + 11s).empty());
    EXPECT_EQ(limiter.Admit(console, "console 6", t0 + 11s),
              std::vector<std::string>{"console 6 (2 more like it before, not logged)"});
    EXPECT_EQ(limiter.Admit(console, "console 7", t0 + 11s), std::vector<std::string>{"console 7"});
}

// Many kinds at once cannot pass the budget together: what is over it is counted, said once as
// it is spent, and told in full with the first line after it renewed. Other pages spending their
// share leave the station's own documents theirs.
TEST(PageLog, TheBudgetBoundsEveryKindTogetherAndTellsWhatItHeldBack) {
    constexpr std::size_t kBudget = 8 * 1024;
    PageLogLimiter limiter({1s, 60s, kBudget});
    const std::vector<PageLineKind> kinds = {{"a", 100}, {"b", 100}, {"c", 100}, {"d", 100}};
    const std::string text(400, 'x');
    const std::size_t lineBytes = text.size() + PageLogLimiter::kLineOverhead;
    const auto t0 = PageLogLimiter::Clock::now();
    std::size_t written = 0, bytes = 0, notices = 0;
    for (int i = 0; i < 200; ++i)
        for (const std::string& line : limiter.Admit(kinds[i % 4], text, t0 + i * 10ms)) {
            if (line.find("other pages have spent their share") != std::string::npos) {
                ++notices;
                continue;
            }
            ++written;
            bytes += line.size() + PageLogLimiter::kLineOverhead;
        }
    EXPECT_EQ(notices, 1u);
    EXPECT_LE(bytes, kBudget / 2);
    EXPECT_EQ(written, kBudget / 2 / lineBytes);
    const PageLineKind console{"console", 20, true};
    EXPECT_EQ(limiter.Admit(console, "the station's page", t0 + 2s),
              std::vector<std::string>{"the station's page"});

    const auto renewed = limiter.Admit(kinds[0], "after", t0 + 61s);
    ASSERT_EQ(renewed.size(), 2u) << Joined(renewed);
    EXPECT_EQ(renewed[0], std::to_string(200 - written) + " page-caused lines of other pages (" +
                              std::to_string((200 - written) * lineBytes) +
                              " bytes) were over the log's budget and not logged.");
    EXPECT_EQ(renewed[1], "after (" + std::to_string(50 - (written + 3) / 4) +
                              " more like it before, not logged)");
}

// A page's flood through the process logger's limiter: its lines stay within the budget while
// every line of the station's own, written among them, is there.
TEST(PageLog, TheStationsOwnLinesAreNeverHeldBackByAPagesFlood) {
    LogCapture capture;
    const PageLineKind flood{"flood", 1000};
    const std::string text(1000, 'p');
    for (int i = 0; i < 20000; ++i) {
        QX_LOG_FROM_PAGE(flood, text);
        if (i % 100 == 0) QX_LOG("station line %d", i);
    }
    std::size_t pageBytes = 0;
    for (const std::string& line : capture.Texts())
        if (line.rfind("ppp", 0) == 0) pageBytes += line.size();
    // (The process logger's budget may have been spent already: a repeated run of the test.)
    EXPECT_LE(pageBytes, PageLogLimiter::Bounds{}.budgetBytes / 2);
    EXPECT_LE(capture.Count("have spent their share"), 1u);
    EXPECT_EQ(capture.Count("station line "), 200u);
}

}  // namespace
