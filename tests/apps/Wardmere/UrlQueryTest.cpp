/*
 * Checks how query texts are parsed, escaped and written back through UrlQuery and the free
 * functions UrlEncode and UrlDecode. Parsing cases compare Parameters() with a std::map, so an
 * expected result holds one value per key, sorted by key. Each test builds its own objects, so the
 * tests can run in any order.
 */
#include "shared/portable/lib/Url/UrlQuery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Pairs = std::map<std::string, std::string>;

struct ParseCase {
    const char* input;
    Pairs expected;
};

TEST(UrlQueryTest, ParsesQueryTexts) {
    // Escapes are decoded once and only with upper-case hex digits: "%2541" gives "%41", not "A",
    // and "%2f" stays as it is. Only the first "?" starts the query, and of two equal keys the
    // later value wins.
    const ParseCase cases[] = {
        {"app/oauth?code=ab%2Fc&state=x+y", {{"code", "ab/c"}, {"state", "x y"}}},
        // Empty piece, piece without "=", empty key: skipped; later "=" belong to the value.
        {"a=1&&b&=2&c=3=4", {{"a", "1"}, {"c", "3=4"}}},
        {"k=%2f", {{"k", "%2f"}}},
        {"k=%2B", {{"k", "+"}}},
        {"k=100%", {{"k", "100%"}}},
        {"k=%2541", {{"k", "%41"}}},
        {"k=%4", {{"k", "%4"}}},
        {"k=%G1", {{"k", "%G1"}}},
        {"k=", {{"k", ""}}},
        {"k=1&k=2", {{"k", "2"}}},
        {"x=1", {{"x", "1"}}},  // no "?": the whole text is the query
        {"?", {}},
        {"", {}},
        {"a?b=1?c=2", {{"b", "1?c=2"}}},
        {"%41=%42", {{"A", "B"}}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(UrlQuery(c.input).Parameters(), c.expected) << c.input;
    }
}

TEST(UrlQueryTest, DecodeHandlesShortAndMalformedEscapes) {
    // A "%" that starts no valid escape is copied and scanning goes on at the next character, so
    // "%%41" gives "%A".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"%", "%"},
        {"%4", "%4"},
        {"%41", "A"},
        {"%4A%", "J%"},
        {"%%41", "%A"},
        {"%2541", "%41"},
        {"%2b", "%2b"},
        {"%zz%20", "%zz "},
        {"a+b", "a+b"},  // only the component decoder turns "+" into a blank
        {"x%00y", std::string("x\0y", 3)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UrlDecode(in), out) << in;
    EXPECT_EQ(UrlQuery::DecodeComponent("a+b%2B"), "a b+");
}

TEST(UrlQueryTest, EncodeKeepsUnreservedAndEscapesTheRest) {
    EXPECT_EQ(UrlEncode("AZaz09-_.!~*'(),"), "AZaz09-_.!~*'(),");
    EXPECT_EQ(UrlEncode("a b+c/d:e\n"), "a%20b%2Bc%2Fd%3Ae%0A");
    // Escaping works byte by byte, so a two-byte UTF-8 character gives two escapes and the invalid
    // byte 0xFF still gets one.
    EXPECT_EQ(UrlEncode("\xC3\xA9\xFF"), "%C3%A9%FF");
    EXPECT_EQ(UrlQuery::EncodeComponent(""), "");
}

TEST(UrlQueryTest, EveryByteSurvivesEncodeThenDecode) {
    for (int b = 0; b < 256; ++b) {
        // Appending a char keeps the zero byte, which a C string would end at.
        const std::string text = std::string("a") + static_cast<char>(b) + "z";
        EXPECT_EQ(UrlQuery::DecodeComponent(UrlQuery::EncodeComponent(text)), text) << b;
    }
}

TEST(UrlQueryTest, WritesInKeyOrderAndAppendsToUrl) {
    UrlQuery q;
    q.Set("b", "1 2");
    q.Set("a", "x&y");
    q.Set("", "ignored");
    q.Set("c", "p+q,r");
    EXPECT_EQ(q.ToString(), "a=x%26y&b=1%202&c=p%2Bq,r");
    EXPECT_EQ(UrlQuery(q.ToString()).Parameters(), q.Parameters());
    // The URL's old query is replaced, not merged.
    EXPECT_EQ(q.AppendToUrl("https://h/p?old=1"), "https://h/p?a=x%26y&b=1%202&c=p%2Bq,r");

    EXPECT_EQ(UrlQuery().AppendToUrl("app/path?old=1"), "app/path?");
    EXPECT_EQ(UrlQuery().ToString(), "");
}

TEST(UrlQueryTest, GetSetRemove) {
    UrlQuery q("?a=1");
    ASSERT_TRUE(q.Get("a"));
    EXPECT_EQ(*q.Get("a"), "1");
    EXPECT_EQ(q.Get("missing"), nullptr);
    q.Set("a", "2");
    q.Set("e", "");
    EXPECT_EQ(*q.Get("a"), "2");
    // An empty value is still present: Get returns a pointer to "", and nullptr only for a missing
    // key.
    ASSERT_TRUE(q.Get("e"));
    EXPECT_EQ(*q.Get("e"), "");
    q.Remove("a");
    q.Remove("missing");
    EXPECT_EQ(q.Get("a"), nullptr);

    UrlQuery other("x=1&e=3");
    q.SetAll(other);
    EXPECT_EQ(q.Parameters(), (Pairs{{"e", "3"}, {"x", "1"}}));
}

TEST(UrlQueryTest, QueryAndBaseParts) {
    EXPECT_EQ(UrlQuery::GetQueryPart("a?b?c"), "b?c");
    EXPECT_EQ(UrlQuery::GetBasePart("a?b?c"), "a");
    // Without a "?" both functions return the whole text.
    EXPECT_EQ(UrlQuery::GetQueryPart("abc"), "abc");
    EXPECT_EQ(UrlQuery::GetBasePart("abc"), "abc");
}

}  // namespace
