#include <gtest/gtest.h>

#include "Cindral/HttpUtilURLParser.h"

TEST(HttpUtilURLParser, SplitsAbsoluteUrlsAndRefusesTheRest) {
    struct Case {
        const char* url;
        bool valid;
        const char *protocol, *domain, *port, *path, *query;
    };
    const Case cases[] = {
        {"https://Img.Example.org/a/b.png?x=1&y=2#top", true, "https", "Img.Example.org", "",
         "/a/b.png", "x=1&y=2"},
        {"http://host:8443", true, "http", "host", "8443", "", ""},
        {"https://user:pw@host.example/p", true, "https", "host.example", "", "/p", ""},
        {"https://[::1]:443/x", true, "https", "[::1]", "443", "/x", ""},
        {"https://host?q=https://other/", true, "https", "host", "", "", "q=https://other/"},
        {"file:///etc/passwd", false, "", "", "", "", ""},
        {"not a url", false, "", "", "", "", ""},
        {"://host/", false, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const HttpUtilURLParser parsed(c.url);
        EXPECT_EQ(parsed.IsValid(), c.valid) << c.url;
        EXPECT_EQ(parsed.GetProtocol(), c.protocol) << c.url;
        EXPECT_EQ(parsed.GetDomain(), c.domain) << c.url;
        EXPECT_EQ(parsed.GetPort(), c.port) << c.url;
        EXPECT_EQ(parsed.GetPath(), c.path) << c.url;
        EXPECT_EQ(parsed.GetQuery(), c.query) << c.url;
    }
}
