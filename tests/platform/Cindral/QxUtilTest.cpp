#include <gtest/gtest.h>

#include <cstring>

#include "Cindral/QxUtil.h"

namespace {

// A settings line is read as a name word, then a quoted value.
TEST(QxUtil, ReadsNameThenQuotedValue) {
    const char* cursor = "  mostRecentUser \"dr. o'neil\" trailing";
    char name[32], value[32];
    ASSERT_TRUE(QxUtil::parseStringValue(cursor, name, sizeof name));
    EXPECT_STREQ(name, "mostRecentUser");
    ASSERT_TRUE(QxUtil::parseQuotedStringValue(cursor, value, sizeof value));
    EXPECT_STREQ(value, "dr. o'neil");
    EXPECT_STREQ(cursor, " trailing");
}

// Callers compare the word without checking the result: a failed read must not leave the
// buffer's earlier content behind.
TEST(QxUtil, FailedReadsEmptyTheBuffer) {
    char out[16];
    std::strcpy(out, "stale");
    const char* blank = " \t ";
    EXPECT_FALSE(QxUtil::parseStringValue(blank, out, sizeof out));
    EXPECT_STREQ(out, "");

    std::strcpy(out, "stale");
    const char* unquoted = " value";
    EXPECT_FALSE(QxUtil::parseQuotedStringValue(unquoted, out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(QxUtil, CutsToTheBuffer) {
    const char* cursor = "abcdefgh \"0123456789\"";
    char out[5];
    ASSERT_TRUE(QxUtil::parseStringValue(cursor, out, sizeof out));
    EXPECT_STREQ(out, "abcd");
    ASSERT_TRUE(QxUtil::parseQuotedStringValue(cursor, out, sizeof out));
    EXPECT_STREQ(out, "0123");
    EXPECT_STREQ(cursor, "");
}

}  // namespace
