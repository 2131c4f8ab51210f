/*
 * Checks CString through formatting and searching, substring extraction, and editing in place. The
 * expected values follow MFC's conventions, such as -1 for a failed search and clamping of counts
 * that run past either end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mfc/CString.h"

namespace {

TEST(CStringTest, FormatAndSearch) {
    CString s;
    s.Format("%s=%d", "port", 8080);
    EXPECT_EQ(s, "port=8080");
    s.AppendFormat(";%c", 'x');
    EXPECT_EQ(s, "port=8080;x");
    EXPECT_EQ(s.Find('='), 4);
    // The start index is inclusive and the result counts from the start of the string: the second
    // "80" of "port=8080;x" sits at 7.
    EXPECT_EQ(s.Find("80", 7), 7);
    EXPECT_EQ(s.Find("zz"), -1);
    EXPECT_EQ(s.Find('p', 99), -1);
    EXPECT_EQ(s.ReverseFind('8'), 7);
}

TEST(CStringTest, SubstringsClampLikeMfc) {
    const CString s = "C:\\media\\image.png";
    const struct {
        CString got;
        const char* want;
    } cases[] = {
        {s.Mid(s.ReverseFind('\\') + 1), "image.png"},
        {s.Left(2), "C:"},
        {s.Left(99), "C:\\media\\image.png"},
        {s.Right(3), "png"},
        {s.Right(-1), ""},
        {s.Mid(50), ""},
        {s.Mid(3, 100), "media\\image.png"},
        {s.SpanExcluding("\\"), "C:"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CStringTest, EditingOperations) {
    CString s = "  a,b,,c  ";
    s.Trim();
    EXPECT_EQ(s, "a,b,,c");
    int start = 0;
    std::vector<std::string> tokens;
    // Tokenize sets start to -1 once no token is left, so the loop tests start, not the token. The
    // empty field in "b,,c" yields no token.
    for (CString t = s.Tokenize(",", start); start != -1; t = s.Tokenize(",", start))
        tokens.push_back(t.str());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(s.Replace(",,", ","), 1);
    EXPECT_EQ(s, "a,b,c");
    EXPECT_EQ(s.Remove(','), 2);
    EXPECT_EQ(s.MakeUpper(), "ABC");
    EXPECT_EQ(s.CompareNoCase("abc"), 0);
    char* buffer = s.GetBuffer(10);
    std::strcpy(buffer, "xy");
    // Without an argument the length is taken from the terminator that strcpy wrote, so it becomes
    // 2, not 10.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 2);
}

}  // namespace
