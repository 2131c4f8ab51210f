#include <gtest/gtest.h>

#include "os/Text.h"

TEST(Text, LowerCaseIsAsciiOnly) {
    EXPECT_EQ(os::ToLower("HeLLo-World_09"), "hello-world_09");
    EXPECT_EQ(os::ToLower("\xC3\x84"), "\xC3\x84");  // UTF-8 bytes stay as they are
    EXPECT_TRUE(os::EqualsNoCase("WardMere", "wardmere"));
    EXPECT_FALSE(os::EqualsNoCase("wardmere", "wardmerex"));
}

TEST(Text, UrlPrefixIsSchemeAndHost) {
    const struct {
        const char* url;
        const char* prefix;
    } cases[] = {
        {"https://vixa/app/startSession?x=1", "https://vixa"},
        {"wardmere://vixa?x", "wardmere://vixa"},
        {"https://host:443/app", "https://host"},
        {"https://host#frag", "https://host"},
        {"https://host", "https://host"},
        {"https://", "https://"},
        {"app/startSession", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(os::UrlPrefix(c.url), c.prefix) << c.url;
}

#include "os/LoggableUrl.h"

// What a page or a server gives as an address may carry a password in its user part or a
// script: neither is logged, in any of the spellings a browser reads.
TEST(Text, LoggableUrlKeepsNoQueryFragmentDataUserPartOrScriptAndIsBounded) {
    const struct {
        std::string url;
        std::string logged;
    } cases[] = {
        {"https://vixa/app/oauth?code=SECRET&state=x", "https://vixa/app/oauth"},
        {"https://vixa/index.html#!/patient/123", "https://vixa/index.html"},
        {"https://vixa/a#x?y", "https://vixa/a"},
        {"DATA:image/jpeg;base64,/9j/4AAQ", "DATA:image/jpeg;base64"},
        {" data:text/html,<script>", " data:text/html"},
        {"mailto:a@b.c?subject=x", "mailto:a@b.c"},
        {"", ""},
        // The user part, however the address spells it.
        {"http://nurse:s3cret@127.0.0.1:8080/chart?id=7", "http://127.0.0.1:8080/chart"},
        {"https://nurse@vixa/app", "https://vixa/app"},
        {"https://a@b:c@vixa/", "https://vixa/"},
        {"HTTP:nurse:s3cret@vixa/app", "HTTP:vixa/app"},
        {"http:\\\\nurse:s3cret@vixa\\app", "http:\\\\vixa\\app"},
        {"wss://nurse:s3cret@vixa/socket", "wss://vixa/socket"},
        {"ftp://nurse:s3cret@files", "ftp://files"},
        {"//nurse:s3cret@vixa/app", "//vixa/app"},
        {"custom://nurse:s3cret@vixa/app", "custom://vixa/app"},
        {"https://vixa/people/@ward", "https://vixa/people/@ward"},  // in the path: no user
        // A javascript: address is its scheme alone, however a browser would still read it.
        {"javascript:fetch('//x/?'+document.cookie)", "javascript:"},
        {"JavaScript:void(0)", "javascript:"},
        {" \tjava\nscr\tipt:alert(1)", "javascript:"},
        {"https://vixa/" + std::string(600, 'p'), "https://vixa/" + std::string(499, 'p') + "..."},
        // Cut before a character, not inside it.
        {"https://vixa/" + std::string(498, 'p') + "\xC3\xA9" + std::string(9, 'q'),
         "https://vixa/" + std::string(498, 'p') + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(os::LoggableUrl(c.url), c.logged) << c.url;
}
