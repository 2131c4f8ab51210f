// HTTP credentials a person gives at the station's prompt, as the real program keeps them on
// headless Chromium: they go only with the application's own navigations and requests, a
// background request refused with 401 gets the refusal and no prompt, a form is never sent
// again as another request, and a sign-out forgets them, so the next user is asked again.

#include "tests/apps/Wardmere/StationCallbacksOnChromium.h"

namespace station_chromium {

namespace {

// What the requests with a target that starts so carried, oldest first.
std::vector<std::string> AuthorizationsAt(const ApplicationServers& servers,
                                          const std::string& targetPrefix) {
    std::vector<std::string> sent;
    for (const auto& request : servers.ReachedAt(targetPrefix))
        sent.push_back(request.authorization);
    return sent;
}

}  // namespace

// Records (framed) answered, then signed out and in again: its first request carries nothing
// and its prompt comes again.
TEST_F(StationCallbacksOnChromium, AFramedApplicationsAnsweredChallengeIsForgottenAtSignOut) {
    ProvisionApplications("Records");
    auto station = StartStation();
    ASSERT_TRUE(AnswerCredentialsPrompt("127.0.0.3", applications.RecordsPort(), "nurse", "right"));
    const auto granted = [&] {
        const auto sent = AuthorizationsAt(applications, "/records");
        return std::count(sent.begin(), sent.end(), kRecordsAuthorization) > 0;
    };
    ASSERT_TRUE(testing_support::WaitUntil(granted, 30s, testing_support::Sleep, 50ms)) << Log();
    const size_t before = applications.ReachedAt("/records").size();
    SignOutAndInAgain();
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.3", applications.RecordsPort(), 2));
    const auto after = AuthorizationsAt(applications, "/records");
    ASSERT_GT(after.size(), before);
    EXPECT_EQ(after[before], "");
    CloseWithAshcombe(*station);
}

// The identity provider's page asks for Basic credentials in the provider's own browser
// (Chromium announces that challenge): answered, the sign-in completes; after a sign-out the
// next sign-in's first request to it carries nothing and the prompt comes again.
TEST_F(StationCallbacksOnChromium, AnAnsweredTopLevelChallengeIsForgottenAtSignOut) {
    peer.RequireBasic(kRecordsAuthorization);
    ProvisionApplications("");
    auto station = StartStation();
    const std::string port = peer.ProviderHost().substr(peer.ProviderHost().rfind(':') + 1);
    ASSERT_TRUE(AnswerCredentialsPrompt("127.0.0.1", port, "nurse", "right"));
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "signedIn"; }))
        << observer.Text() << Log();
    const size_t before = peer.AuthorizationCredentials().size();
    EXPECT_EQ(peer.AuthorizationCredentials(),
              (std::vector<std::string>{"", kRecordsAuthorization}));
    SignOutAndInAgain();
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.1", port, 2));
    const auto after = peer.AuthorizationCredentials();
    ASSERT_GT(after.size(), before);
    EXPECT_EQ(after[before], "");
    CloseWithAshcombe(*station);
}

// With Records' credentials given, what carries them: Records' own document and its own
// requests; never a request of the station's page or of a frame of another site, whether it
// asked for credentials or for none.
TEST_F(StationCallbacksOnChromium, GivenCredentialsGoOnlyWithTheApplicationsOwnRequests) {
    ProvisionApplications("Records");
    auto station = StartStation();
    ASSERT_TRUE(AnswerCredentialsPrompt("127.0.0.3", applications.RecordsPort(), "nurse", "right"));
    const std::string records = Target("iframe", applications.RecordsUrl());
    const std::string stationPage = MainPage();
    const std::string otherSite = Target("iframe", observer.Origin() + "/other.html");
    ASSERT_FALSE(records.empty() || stationPage.empty() || otherSite.empty()) << Log();
    const std::string data = applications.RecordsUrl() + "/data?from=";
    struct Case {
        const char* from;  // also the request's tag
        const std::string& target;
        std::string options;
        bool carries;
    };
    const Case cases[] = {
        {"station-omit", stationPage, "{credentials: 'omit'}", false},
        {"station-include", stationPage, "{credentials: 'include'}", false},
        {"other-omit", otherSite, "{credentials: 'omit'}", false},
        {"other-include", otherSite, "{credentials: 'include'}", false},
        {"other-no-cors", otherSite, "{mode: 'no-cors', credentials: 'include'}", false},
        {"other-no-referrer", otherSite, "{mode: 'no-cors', referrerPolicy: 'no-referrer'}", false},
        {"own", records, "{}", true},
        {"own-include", records, "{credentials: 'include'}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Evaluate(c.target, "fetch('" + data + c.from + "&end', " + c.options +
                               ").then(r => r.status, e => String(e))");
        const std::string tag = "/records/data?from=" + std::string(c.from) + "&end";
        ASSERT_TRUE(testing_support::WaitUntil([&] { return !applications.ReachedAt(tag).empty(); },
                                               30s, testing_support::Sleep, 50ms));
        EXPECT_EQ(AuthorizationsAt(applications, tag),
                  std::vector<std::string>{c.carries ? kRecordsAuthorization : ""});
    }
    // Records' own next page carries them too.
    Evaluate(records, "location.href = '/records/patient?from=own-page'");
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return !AuthorizationsAt(applications, "/records/patient?from=own-page").empty(); },
        30s, testing_support::Sleep, 50ms));
    EXPECT_EQ(AuthorizationsAt(applications, "/records/patient?from=own-page"),
              std::vector<std::string>{kRecordsAuthorization});
    CloseWithAshcombe(*station);
}

// Chart's requests refused with 401: a background request (its own resource, or another
// application's) gets the refusal as the server sent it and no prompt; its form, sent with
// POST and refused, is shown as refused and never asked for again as a GET; a page of its own
// asked for with GET still brings the prompt.
TEST_F(StationCallbacksOnChromium, OnlyAPageAskedForWithGetBringsThePrompt) {
    ProvisionApplications("Chart");
    auto station = StartStation();
    ASSERT_TRUE(ShowsApplication(0)) << observer.Text() << Log();
    const std::string chart = Target("iframe", applications.ChartUrl());
    ASSERT_FALSE(chart.empty()) << Log();
    for (const std::string& address : {std::string("/chart/secret"), applications.RecordsUrl()}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(Evaluate(chart, "fetch('" + address + "').then(r => r.status, e => String(e))"),
                  Json::Value(401));
    }
    ASSERT_EQ(station_process::CountOf(Log(), "isProxy=0"), 0) << Log();
    ClickRun(chart,
             "var f = document.createElement('form'); f.method = 'POST'; f.action = '/chart/form';"
             "var i = document.createElement('input'); i.name = 'note'; i.value = 'kept';"
             "f.appendChild(i); document.body.appendChild(f); f.submit()");
    EXPECT_TRUE(station_process::WaitForLog(root, "asks for credentials for a page sent with POST"))
        << Log();
    EXPECT_FALSE(Target("iframe", applications.ChartUrl() + "/form").empty()) << Log();
    // The page of Chart's own asked for with GET: the prompt, the only one.
    ClickRun(chart, "location.href = '/chart/secret?page'");
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.2", applications.ChartPort()));
    EXPECT_EQ(station_process::CountOf(Log(), "isProxy=0"), 1) << Log();
    std::vector<std::string> form;
    for (const auto& request : applications.ReachedAt("/chart/form"))
        form.push_back(request.method);
    EXPECT_EQ(form, std::vector<std::string>{"POST"});
    CloseWithAshcombe(*station);
}

}  // namespace station_chromium
