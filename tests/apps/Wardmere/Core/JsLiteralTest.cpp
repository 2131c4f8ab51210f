/*
 * Checks that JsLiteral turns a text into a double-quoted JavaScript string literal that stays one
 * string even inside a script element.
 */
#include <gtest/gtest.h>

#include "apps/Wardmere/Core/JsLiteral.h"

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string literal;
};

TEST(JsLiteral, EscapesEveryCharacterThatCouldLeaveTheString) {
    // The NUL case gives its length, 5, because a std::string built from a plain literal would end
    // at the NUL. The last bytes of the UTF-8 case are an incomplete sequence, which passes
    // through unchanged.
    const Case cases[] = {
        {"empty", "", "\"\""},
        {"plain", "Alice Smith", "\"Alice Smith\""},
        {"backslash", "a\\b", "\"a\\\\b\""},
        {"double quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"single quote", "O'Brien", "\"O\\'Brien\""},
        {"line ends", "one\r\ntwo", "\"one\\r\\ntwo\""},
        {"tab and NUL", std::string("a\tb\0c", 5), "\"a\\tb\\u0000c\""},
        {"script end", "</script><script>x()", "\"\\u003C/script>\\u003Cscript>x()\""},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "\"a\\u2028b\""},
        {"paragraph separator", "a\xE2\x80\xA9", "\"a\\u2029\""},
        {"other UTF-8 kept", "Zo\xC3\xAB \xE2\x80\x94 \xE2\x80",
         "\"Zo\xC3\xAB \xE2\x80\x94 \xE2\x80\""},
        {"injection attempt", "\");alert(1);//", "\"\\\");alert(1);//\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsLiteral(c.text), c.literal) << c.name;
}

}  // namespace
