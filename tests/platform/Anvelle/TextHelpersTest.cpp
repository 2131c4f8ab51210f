#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <string>

#include "Anvelle/QxParse.h"
#include "Anvelle/StringUtils.h"
#include "Anvelle/XmlUtils.h"

namespace {

TEST(StringUtilsTrim, DropsOuterBlanksOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"abc", "abc"},
        {"\r\n 20261216 \t", "20261216"},
        {"  a b\tc  ", "a b\tc"},
        {"x\n", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::Trim(c.in), c.out) << '"' << c.in << '"';
}

TEST(XmlUtilsWrapXmlBody, MakesOneParsableDocumentOfSeveralElements) {
    const std::string body = "<a>1</a><b/>";
    const std::string xml = XmlUtils::WrapXmlBody(body, "", false);
    EXPECT_EQ(xml.rfind(XmlUtils::GetXmlHeader("", false), 0), 0u);
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    const auto* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->FirstChildElement("a"), nullptr);
    EXPECT_STREQ(root->FirstChildElement("a")->GetText(), "1");
    EXPECT_NE(root->FirstChildElement("b"), nullptr);

    tinyxml2::XMLDocument empty;
    EXPECT_EQ(empty.Parse(XmlUtils::WrapXmlBody("", "", false).c_str()), tinyxml2::XML_SUCCESS);
}

// The read-only and the writable cursor read the same words and stop at the same place.
TEST(QxParseStringValue, BothCursorKindsAgree) {
    const struct {
        const char* text;
        std::size_t size;
        bool ok;
        const char* word;
        std::size_t rest;  // characters left after the cursor
    } cases[] = {
        {"  alpha beta", 16, true, "alpha", 5},
        {"alpha", 16, true, "alpha", 0},
        {"\t\v\f", 16, false, "", 3},  // cursor unmoved
        {"", 16, false, "", 0},
        {"longword tail", 5, true, "long", 5},  // cut, but the whole word is passed
    };
    for (const auto& c : cases) {
        std::string writable = c.text;
        char* cursor = writable.data();
        const char* readOnly = c.text;
        char a[32] = "", b[32] = "";
        EXPECT_EQ(QxParse::parseStringValue(cursor, a, c.size), c.ok) << c.text;
        EXPECT_EQ(QxParse::parseStringValue(readOnly, b, c.size), c.ok) << c.text;
        EXPECT_STREQ(a, c.word) << c.text;
        EXPECT_STREQ(b, c.word) << c.text;
        EXPECT_EQ(std::string(cursor).size(), c.rest) << c.text;
        EXPECT_EQ(std::string(readOnly).size(), c.rest) << c.text;
    }
}

// A number word must be a number as a whole; a failed read leaves value and cursor alone.
TEST(QxParseNumbers, WholeWordOrNothing) {
    const struct {
        const char* text;
        bool intOk;
        int intValue;
        bool floatOk;
        double floatValue;
    } cases[] = {
        {" 42 rest", true, 42, true, 42.0},
        {"-7", true, -7, true, -7.0},
        {"1.5", false, 0, true, 1.5},
        {"12x", false, 0, false, 0},
        {"99999999999", false, 0, true, 99999999999.0},
        {"nan", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"   ", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        std::string a = c.text, b = c.text;
        char* intCursor = a.data();
        char* floatCursor = b.data();
        int i = 0;
        double d = 0;
        EXPECT_EQ(QxParse::parseIntValue(intCursor, i), c.intOk) << c.text;
        EXPECT_EQ(QxParse::parseFloatValue(floatCursor, d), c.floatOk) << c.text;
        EXPECT_EQ(i, c.intValue) << c.text;
        EXPECT_EQ(d, c.floatValue) << c.text;
        if (!c.intOk) {
            EXPECT_EQ(intCursor, a.data()) << c.text;
        }
        if (!c.floatOk) {
            EXPECT_EQ(floatCursor, b.data()) << c.text;
        }
    }
}

}  // namespace
