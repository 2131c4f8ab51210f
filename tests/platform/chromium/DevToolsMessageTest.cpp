// Messages Chromium writes with lone surrogate escapes (the text of a binary upload) are read,
// not dropped: only the lone halves change.

#include <gtest/gtest.h>

#include "chromium/DevToolsPipe.h"

namespace chromium_engine {

TEST(DevToolsMessage, LoneHighSurrogatesAreMendedAndEverythingElseKept) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {R"({"a":"x\ud83dy"})", R"({"a":"x\uFFFDy"})"},            // lone high
        {R"({"a":"\ud83d"})", R"({"a":"\uFFFD"})"},                // at the end of a string
        {R"({"a":"\ud83d\ude00"})", R"({"a":"\ud83d\ude00"})"},    // a pair stays
        {R"({"a":"\ude00 \u00e9"})", R"({"a":"\ude00 \u00e9"})"},  // lone low, others stay
        {R"({"a":"\\ud83d"})", R"({"a":"\\ud83d"})"},              // an escaped backslash
        {R"({"a":"\ud83d\u0041"})", R"({"a":"\uFFFD\u0041"})"},    // followed by another
        {R"({"a":"\uD83D\uD83D\uDE00"})", R"({"a":"\uFFFD\uD83D\uDE00"})"},  // then a pair
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MendLoneSurrogates(row.in), row.out) << row.in;
        Json::Value value;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string mended = MendLoneSurrogates(row.in);
        EXPECT_TRUE(reader->parse(mended.data(), mended.data() + mended.size(), &value, nullptr))
            << mended;
    }
}

}  // namespace chromium_engine
