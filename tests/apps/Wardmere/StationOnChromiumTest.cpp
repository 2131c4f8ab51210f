// The real program's own start-up on headless Chromium: what a page of the web-application host
// and a frame of another origin get, seen by the sample front end.

#include <set>

#include "apps/Wardmere/PageFunctions/PageFunctionTable.h"
#include "tests/apps/Wardmere/StationOnChromium.h"

namespace station_chromium {

namespace {

std::set<std::string> Names(const Json::Value& list) {
    std::set<std::string> names;
    for (const auto& name : list) names.insert(name.asString());
    return names;
}

}  // namespace

TEST_F(StationOnChromium, AppPagesHaveEveryPageFunctionAndGetEventsOtherOriginsHaveNone) {
    auto station = StartStation();
    const auto appPage = observer.WaitFor(
        [&](const FrontEndReport& r) { return r.kind == "functions" && r.origin == AppOrigin(); });
    ASSERT_TRUE(appPage) << Log();
    const std::set<std::string> expected(PageFunctionNames().begin(), PageFunctionNames().end());
    EXPECT_EQ(expected.size(), 200u);
    EXPECT_EQ(Names(appPage->value), expected);

    const auto other = observer.WaitFor(
        [&](const FrontEndReport& r) { return r.kind == "functions" && r.instance == "other"; });
    ASSERT_TRUE(other) << observer.Text();
    EXPECT_EQ(other->origin, observer.Origin());
    EXPECT_TRUE(other->value.empty()) << other->value;

    // The sign-in window's first step: the identity provider's answer reaches the main page
    // as a page event.
    const auto event = observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "event" && r.value["path"].asString() == "/idp/oauth/token-request";
    });
    ASSERT_TRUE(event) << observer.Text() << Log();
    EXPECT_EQ(event->origin, AppOrigin());

    // The page does the rest of the provider's part itself, as the web application does: it
    // fetches the tokens and the claims over HTTPS (this run's certificate) and signs the
    // station in with a page function. (The SIP registration that completes a sign-in has no
    // registrar here.)
    const auto tokens =
        observer.WaitFor([](const FrontEndReport& r) { return r.kind == "tokens"; });
    ASSERT_TRUE(tokens) << observer.Text() << Log();
    EXPECT_EQ(tokens->value["user"].asString(), "bob");
    EXPECT_TRUE(station_process::WaitForLog(root, "Loading preferences for FMS2 user = bob"))
        << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "renderer did not handle the message"), 0) << Log();
    CloseWithAshcombe(*station);
}

}  // namespace station_chromium
