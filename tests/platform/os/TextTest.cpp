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

TEST(Text, LoggableUrlKeepsNoQueryFragmentOrDataAndIsBounded) {
    const struct {
        std::string url;
        std::string logged;
    } cases[] = {
        {"https://vixa/app/oauth?code=SECRET&state=x", "https://vixa/app/oauth"},
        {"https://vixa/index.html#!/patient/123", "https://vixa/index.html"},
        {"https://vixa/a#x?y", "https://vixa/a"},
        {"DATA:image/jpeg;base64,/9j/4AAQ", "DATA:image/jpeg;base64"},
        {"mailto:a@b.c?subject=x", "mailto:a@b.c"},
        {"", ""},
        {"https://vixa/" + std::string(600, 'p'), "https://vixa/" + std::string(499, 'p') + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(os::LoggableUrl(c.url), c.logged) << c.url;
}
