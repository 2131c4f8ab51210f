/*
 * Checks how a URL finds its route. ControllerRoute objects list the methods of a controller,
 * RouteTable joins them in the order given, and match returns the first route that fits method and
 * path, together with the decoded parameters. The splitting and decoding steps are tested alone
 * first, then through Answer, which runs the handler found and returns its body. Many rows pin odd
 * input exactly, because a small change in splitting or decoding would send a URL to another
 * route.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"

namespace {

Response Text(const std::string& s) {
    return Response(std::vector<std::uint8_t>(s.begin(), s.end()), "text/plain");
}
std::string BodyText(const Response& r) {
    return std::string(r.body.begin(), r.body.end());
}

// Mixes const and non-const methods, so both kinds of member pointer must be accepted. With
// neither Index nor Create, it adds just its named routes.
struct AudioController {
    Response GetVolume(const Request&) const { return Text("volume"); }
    Response SetMute(const Request&) { return Text("mute"); }
    Response ById(const Request& r) { return Text("id=" + r.Param(":id")); }
};
// Index and Create are picked up by their names for GET and POST on the controller's path; Extra
// answers only once it is registered with CustomMethod.
struct SessionController {
    Response Index(const Request&) { return Text("index"); }
    Response Create(const Request&) { return Text("create"); }
    Response Extra(const Request&) { return Text("extra"); }
};
// Shadows SessionController's Index when placed first.
struct ShadowController {
    Response Index(const Request&) { return Text("shadow"); }
};

const std::string kPrefix = "https://vixa";

// The route builders are locals that end with this function, so the returned table must hold
// whatever it needs itself.
RouteTable MakeTable() {
    ControllerRoute<AudioController> audio("app/audio");
    audio.CustomMethod("get_volume", "GET", &AudioController::GetVolume);
    audio.CustomMethod("set_mute", "PUT", &AudioController::SetMute);
    audio.CustomMethod("item/:id", "GET", &AudioController::ById);
    ControllerRoute<SessionController> session("app/startSession");
    session.CustomMethod("extra", "GET", &SessionController::Extra);
    return RouteTable(audio, session);
}

// Body of the answering route, or "-" when none answers.
std::string Answer(const RouteTable& table, const std::string& url,
                   const std::string& method = "GET") {
    // Path and query parameters travel to the handler in the request, as ById shows by reading
    // ":id".
    const auto m = table.match(url, method, kPrefix);
    return m ? BodyText(m->handler(Request{m->params, {}, url})) : "-";
}

}  // namespace

TEST(SplitUrlPath, FollowsTheTokenRules) {
    using V = std::vector<std::string>;
    // One trailing empty piece is dropped and no more: "app/audio/" gives two pieces,
    // "app/audio//" three. Empty pieces at the start or in the middle stay, and an empty path is
    // one empty piece.
    const std::map<std::string, V> cases = {
        {"app/audio", V{"app", "audio"}},
        {"app/audio/", V{"app", "audio"}},
        {"/app", V{"", "app"}},
        {"app//audio", V{"app", "", "audio"}},
        {"app", V{"app"}},
        {"", V{""}},
        {"app/audio//", V{"app", "audio", ""}},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(SplitUrlPath(in), expected) << '"' << in << '"';
}

TEST(PercentDecode, KeepsScanfQuirks) {
    // A "%" takes up to two characters with it and always gives one byte, 0 when no hex digit
    // follows. Lengths are written out because a string built from a plain literal would end at
    // the zero byte.
    const std::map<std::string, std::string> cases = {
        {"%41", "A"},
        {"%2F", "/"},
        {"%2f", "/"},
        {"a+b", "a+b"},
        {"%4", std::string("\x04", 1)},
        {"%zz", std::string("\0", 1)},
        {"x%", std::string("x\0", 2)},
        {"%4g1", std::string("\x04", 1) + "1"},  // reading stops at "g", both characters consumed
        {"%00key", std::string("\0key", 4)},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(PercentDecode(in), expected) << in;
}

TEST(RouteTable, WalkOrderIndexCreateThenNamedPerController) {
    ControllerRoute<ShadowController> shadow("app/startSession");
    ControllerRoute<SessionController> session("app/startSession");
    session.CustomMethod("extra", "GET", &SessionController::Extra);
    const RouteTable table(shadow, session);
    // The first controller has Index alone and adds one route; the second adds Index, Create and
    // "extra".
    ASSERT_EQ(table.routes.size(), 4u);
    EXPECT_EQ(table.routes[0].method, "GET");
    EXPECT_EQ(table.routes[1].method, "GET");
    EXPECT_EQ(table.routes[2].method, "POST");
    EXPECT_EQ(table.routes[3].segments, (std::vector<std::string>{"app", "startSession", "extra"}));
    EXPECT_EQ(Answer(table, kPrefix + "/app/startSession"), "shadow");  // first in the table wins
    // A route with the right path but the wrong method does not end the walk, so POST passes the
    // first controller and reaches Create.
    EXPECT_EQ(Answer(table, kPrefix + "/app/startSession", "POST"), "create");
}

TEST(RouteTable, MatchesUrlsLikeThePattern) {
    const RouteTable table = MakeTable();
    // A character outside the accepted set, such as "#", ":" or "+", makes the whole URL fail,
    // even in the query. Pieces are compared after decoding, so get%5Fvolume finds get_volume, and
    // the query key %3Aid becomes ":id" and replaces the value from the path.
    const struct {
        std::string url;
        std::string method;
        std::string expected;
    } cases[] = {
        {kPrefix + "/app/audio/get_volume", "GET", "volume"},
        {kPrefix + "/app/audio/get_volume", "get", "-"},  // methods are case-sensitive
        {kPrefix + "/app/audio/get_volume", "POST", "-"},
        {kPrefix + "/app/audio/set_mute", "PUT", "mute"},
        {kPrefix + "/app/audio/get_volume/", "GET", "volume"},
        {kPrefix + "/app/audio/get_volume//", "GET", "-"},
        {kPrefix + "/app//audio/get_volume", "GET", "-"},
        {kPrefix + "/app/audio/get_volume?a=1&b=2", "GET", "volume"},
        {kPrefix + "/app/audio/get_volume#frag", "GET", "-"},
        {kPrefix + ":443/app/audio/get_volume", "GET", "-"},
        {kPrefix + "/app/audio/get_volume?a=1+2", "GET", "-"},
        {kPrefix + "/app/audio/get+volume", "GET", "-"},
        {kPrefix + "/app/audio/get_volume?a=1?b=2", "GET", "-"},
        {"http://vixa/app/audio/get_volume", "GET", "-"},
        {"https://other/app/audio/get_volume", "GET", "-"},
        {"https://vixaX/app/audio/get_volume", "GET", "-"},
        {kPrefix + "/app/startSession", "GET", "index"},
        {kPrefix + "/app/startSession", "POST", "create"},
        {kPrefix + "/app/startSession/extra", "GET", "extra"},
        {kPrefix + "/app/audio/item/42", "GET", "id=42"},
        {kPrefix + "/app/audio/item/", "GET", "-"},              // trailing empty piece is dropped
        {kPrefix + "/app/audio/item/a%2Fb", "GET", "id=a/b"},    // decoded after splitting
        {kPrefix + "/app/audio/item/4?%3Aid=7", "GET", "id=7"},  // query wins a clash
        {kPrefix + "/app/audio/get%5Fvolume", "GET", "volume"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(table, c.url, c.method), c.expected) << c.method << ' ' << c.url;
}

TEST(RouteTable, PrefixIsLiteralNotAPattern) {
    ControllerRoute<SessionController> session("app/startSession");
    const RouteTable table(session);
    EXPECT_TRUE(
        table.match("https://app.example.com/app/startSession", "GET", "https://app.example.com"));
    // Read as a pattern, the dots in the prefix would accept "appXexample.com".
    EXPECT_FALSE(
        table.match("https://appXexample.com/app/startSession", "GET", "https://app.example.com"));
    EXPECT_FALSE(table.match("https://a/app/startSession", "GET", "https://(a"));  // no regex error
}

TEST(RouteTable, QueryParameters) {
    const RouteTable table = MakeTable();
    const std::string base = kPrefix + "/app/audio/get_volume";
    using P = RouteParams;
    // Pairs are cut at the last "=", so "a=b=c" has the key "a=b". A piece without "=" loses its
    // name and becomes an empty pair, as a missing query does; of two equal keys the later one
    // wins. Zero bytes survive in keys and values.
    const struct {
        std::string query;
        P expected;
    } cases[] = {
        {"", P{{"", ""}}},
        {"?a=1&a=2", P{{"a", "2"}}},
        {"?a=b=c", P{{"a=b", "c"}}},
        {"?x=%41&flag", P{{"x", "A"}, {"", ""}}},
        {"?k=%00v&%00k=w", P{{"k", std::string("\0v", 2)}, {std::string("\0k", 2), "w"}}},
    };
    for (const auto& c : cases) {
        const auto m = table.match(base + c.query, "GET", kPrefix);
        ASSERT_TRUE(m) << c.query;
        EXPECT_EQ(m->params, c.expected) << c.query;
    }
}

TEST(RouteTable, MatchPathCollectsColonKeys) {
    const RouteTable table = MakeTable();
    using V = std::vector<std::string>;
    auto [params, ok] = table.matchPath(V{"app", ":id"}, V{"app", "42"});
    EXPECT_TRUE(ok);
    EXPECT_EQ(params.at(":id"), "42");
    // A missing piece does not satisfy ":id", but an empty one does, as the next check shows.
    EXPECT_FALSE(table.matchPath(V{"app", ":id"}, V{"app"}).second);
    EXPECT_TRUE(table.matchPath(V{"app", ":id"}, V{"app", ""}).second);
    // ":a" has already taken "1" when "x" fails against "y"; what was collected must be dropped.
    // The second value is the success flag, so it is false here.
    auto [none, mismatch] = table.matchPath(V{":a", "x"}, V{"1", "y"});
    EXPECT_FALSE(mismatch);
    EXPECT_TRUE(none.empty());
}

// The splitter stands for the route pattern compiled as a regular expression.
TEST(SplitRouteUrl, AgreesWithTheRoutePattern) {
    // Group 1 is the path, group 2 the query without its "?". The splitter has to give the same
    // result without running a regular expression.
    const std::regex pattern("^https://vixa/([\\w_%/\\. -]*)(?:\\?([\\w_/=& %\\.-]*))?",
                             std::regex::ECMAScript);
    const std::string urls[] = {
        "https://vixa/",        "https://vixa",          "https://vixa/a b/c.d-e_f%20",
        "https://vixa/a?",      "https://vixa/a?x=1&y",  "https://vixa/a??",
        "https://vixa/a?x=1#f", "https://vixa/a:b",      "https://vixa/a/?q=%2f/z",
        "https://vixa//",       "https://vixa/\xc3\xa9", "xhttps://vixa/a",
        "https://vixa/a?b=c d", "https://vixa/a\n",      "https://vixa/a?b\r",
    };
    for (const auto& url : urls) {
        std::smatch m;
        // regex_match needs the whole string to fit, so one bad character at the end, such as "#f"
        // or a newline, rejects the URL.
        const bool hit = std::regex_match(url, m, pattern);
        const UrlParts parts = SplitRouteUrl(url, "https://vixa");
        EXPECT_EQ(parts.path, hit ? m[1].str() : "") << url;
        EXPECT_EQ(parts.query, hit ? m[2].str() : "") << url;
    }
}
