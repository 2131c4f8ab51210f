/*
 * Checks text-to-integer conversion and the condition check, each with what it reports: a failed
 * conversion gives no value and one log record, and a false condition reaches the observer and
 * then an optional handler.
 */
#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "Cindral/LoggerWin32.h"
#include "shared/portable/lib/Anvelle/FromString.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "support/TempProductRoot.h"

namespace {

TEST(FromString, ConvertsWholeDecimalTexts) {
    EXPECT_EQ(FromString<long long>("42"), 42);
    EXPECT_EQ(FromString<long long>("+7"), 7);
    // The smallest value has no positive counterpart in 64 bits, so parsing the digits first and
    // negating them would overflow.
    EXPECT_EQ(FromString<long long>("-9223372036854775808"), INT64_MIN);
}

TEST(FromString, FailuresGiveNothingAndOneLogLine) {
    TempProductRoot root;
    LoggerWin32 logger("FromStringTest");
    ASSERT_EQ(LoggerWin32::inst(), &logger);
    // A leading blank, trailing text, no text, one past the largest value, and a hexadecimal
    // prefix: nothing is skipped or left over.
    for (const char* text : {" 42", "42a", "", "9223372036854775808", "0x10"}) {
        LogCapture capture;
        EXPECT_FALSE(FromString<long long>(text).has_value()) << text;
        const auto records = capture.Records();
        ASSERT_EQ(records.size(), 1u) << text;
        EXPECT_EQ(records[0].text,
                  std::string("FromString() failed casting \"") + text + "\" to __int64");
        EXPECT_EQ(records[0].function, "FromString");
        EXPECT_EQ(records[0].line, 26);
    }
}

int g_handlerCalls = 0;
void CountHandlerCall() {
    ++g_handlerCalls;
}

TEST(QxhVerify, ReportsOnlyAFalseConditionAndCallsItsHandler) {
    int reports = 0;
    // The observer refers to the local counter, so the previous one must be put back before the
    // test returns.
    auto previous = Anvelle::SetVerifyObserver([&](const Anvelle::VerifyReport& report) {
        ++reports;
        EXPECT_EQ(report.condition, "pointer != nullptr");
    });
    int* pointer = nullptr;
    // The text differs from what the observer expects, so a wrong report would fail there as well.
    EXPECT_TRUE(QxhVerify(true, "always", __FILE__, __LINE__, nullptr));
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(QXH_VERIFY(pointer != nullptr));
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(QxhVerify(true, "pointer != nullptr", __FILE__, __LINE__, CountHandlerCall));
    EXPECT_EQ(g_handlerCalls, 0);
    EXPECT_FALSE(QxhVerify(false, "pointer != nullptr", __FILE__, __LINE__, CountHandlerCall));
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(g_handlerCalls, 1);
    Anvelle::SetVerifyObserver(previous);
}

}  // namespace
