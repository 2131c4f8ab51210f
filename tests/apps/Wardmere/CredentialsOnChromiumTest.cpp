// HTTP credentials a person gives at the station's prompt, as the real program has Chromium keep
// them on headless Chromium: every challenge of an application in the station's frame comes to
// the prompt, whatever its scheme, method or request; the answer goes where Chromium sends it,
// as plain Chromium given the same credentials does (a request that asks for none gets none);
// and a sign-out forgets them, NTLM's authenticated connection too, so the next user's first
// request of each kind carries nothing and is asked again.

#include <map>
#include <set>

#include "tests/apps/Wardmere/PlainChromium.h"
#include "tests/apps/Wardmere/StationCallbacksOnChromium.h"
#include "tests/support/LoopbackAuthServer.h"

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

// Each kind of request an application's document makes under the scheme's path, each tagged
// with its kind: a fetch, a POST of 1 KiB, a fetch that asks for no credentials, its service
// worker's script and one request of the worker's own, and a WebSocket's handshake. The result
// (each kind's status or failure, as JSON) lands in window.kinds.
std::string KindsScript(const std::string& scheme) {
    return "window.kinds = undefined; (async () => { const s = '/" + scheme +
           "/'; const out = {};"
           "const kind = async (name, run) => { try { out[name] = await run(); }"
           "  catch (e) { out[name] = String(e); } };"
           "await kind('fetch', async () => (await fetch(s + 'data?kind=fetch')).status);"
           "await kind('post', async () => (await fetch(s + 'upload?kind=post',"
           "  {method: 'POST', body: 'x'.repeat(1024)})).status);"
           "await kind('omit', async () => (await fetch(s + 'data?kind=omit',"
           "  {credentials: 'omit'})).status);"
           "await kind('worker', async () => {"
           "  const reg = await navigator.serviceWorker.register(s + 'sw.js?kind=sw', {scope: s});"
           "  const w = reg.active || reg.waiting || reg.installing;"
           "  if (w.state !== 'activated') await new Promise(r => w.addEventListener("
           "    'statechange', () => w.state === 'activated' && r()));"
           "  return await new Promise(r => { navigator.serviceWorker.addEventListener('message',"
           "    e => r(e.data), {once: true}); w.postMessage(s + 'data?kind=worker'); }); });"
           "await kind('ws', () => new Promise(r => { const w = new WebSocket('ws://' +"
           "  location.host + s + 'ws?kind=ws'); w.onopen = () => { r('open'); w.close(); };"
           "  w.onerror = () => r('error'); }));"
           "window.kinds = JSON.stringify(out); })(); true";
}

// The scheme word of the Authorization header the first request of each kind carried.
std::map<std::string, std::string> FirstSchemes(const loopback::AuthServer& server,
                                                const std::string& scheme, size_t after = 0) {
    std::map<std::string, std::string> first;
    const auto sent = server.Reached("/" + scheme + "/");
    for (size_t i = after; i < sent.size(); ++i) {
        const auto at = sent[i].target.find("kind=");
        if (at == std::string::npos) continue;
        const std::string kind = sent[i].target.substr(at + 5);
        if (!first.count(kind))
            first[kind] = sent[i].authorization.substr(0, sent[i].authorization.find(' '));
    }
    return first;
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

// The identity provider's page asks for Basic credentials in the provider's own browser:
// answered, the sign-in completes; after a sign-out the next sign-in's first request to it
// carries nothing and the prompt comes again.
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

// With Records' credentials given, what carries them is what Chromium sends with a request to
// Records' origin within the station's page: a request that asks for credentials (CORS
// "include", or no-cors "include"), from whatever document of the page; never one that asks
// for none ("omit") or only for its own origin's (the default of another origin).
TEST_F(StationCallbacksOnChromium, GivenCredentialsGoWithTheRequestsThatAskForThem) {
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
        {"station-include", stationPage, "{credentials: 'include'}", true},
        {"other-omit", otherSite, "{credentials: 'omit'}", false},
        {"other-include", otherSite, "{credentials: 'include'}", true},
        {"other-no-cors", otherSite, "{mode: 'no-cors', credentials: 'include'}", true},
        {"other-default", otherSite, "{mode: 'no-cors', referrerPolicy: 'no-referrer'}", false},
        {"own", records, "{}", true},
        {"own-omit", records, "{credentials: 'omit'}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Evaluate(c.target, "fetch('" + data + c.from + "&end', " + c.options +
                               ").then(r => r.status, e => String(e))");
        const std::string tag = "/records/data?from=" + std::string(c.from) + "&end";
        ASSERT_TRUE(testing_support::WaitUntil([&] { return !applications.ReachedAt(tag).empty(); },
                                               30s, testing_support::Sleep, 50ms));
        EXPECT_EQ(AuthorizationsAt(applications, tag).front(),
                  c.carries ? kRecordsAuthorization : "");
    }
    CloseWithAshcombe(*station);
}

// Every challenge of Chart's frame that Chromium would answer comes to the prompt: its own
// background request, another application's asked for with credentials (one asked for without
// gets the refusal at once, as Chromium sends it none), and its form sent with POST; declined,
// each gets the server's refusal, and the form is never sent again as another request.
TEST_F(StationCallbacksOnChromium, EveryChallengeOfAFramedApplicationComesToThePrompt) {
    ProvisionApplications("Chart");
    auto station = StartStation();
    ASSERT_TRUE(ShowsApplication(0)) << observer.Text() << Log();
    const std::string chart = Target("iframe", applications.ChartUrl());
    ASSERT_FALSE(chart.empty()) << Log();
    ClickRun(chart, "window.secret = fetch('/chart/secret').then(r => r.status)");
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.2", applications.ChartPort()));
    EXPECT_EQ(Evaluate(chart, "window.secret"), Json::Value(401));
    EXPECT_EQ(Evaluate(chart, "fetch('" + applications.RecordsUrl() +
                                  "', {mode: 'no-cors'}).then(r => r.type, e => String(e))"),
              Json::Value("opaque"));
    ClickRun(chart, "window.other = fetch('" + applications.RecordsUrl() +
                        "', {credentials: 'include'}).then(r => r.status, e => String(e))");
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.3", applications.RecordsPort()));
    EXPECT_EQ(Evaluate(chart, "window.other"), Json::Value("TypeError: Failed to fetch"));
    EXPECT_EQ(station_process::CountOf(Log(), "host=127.0.0.3"), 1);
    ClickRun(chart,
             "var f = document.createElement('form'); f.method = 'POST'; f.action = '/chart/form';"
             "var i = document.createElement('input'); i.name = 'note'; i.value = 'kept';"
             "f.appendChild(i); document.body.appendChild(f); f.submit()");
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.2", applications.ChartPort(), 2));
    EXPECT_FALSE(Target("iframe", applications.ChartUrl() + "/form").empty()) << Log();
    std::vector<std::string> form;
    for (const auto& request : applications.ReachedAt("/chart/form"))
        form.push_back(request.method);
    EXPECT_EQ(form, std::vector<std::string>{"POST"});
    CloseWithAshcombe(*station);
}

// Basic and Digest: an application's framed document answered at the prompt; then each kind of
// request it makes carries the credentials exactly when plain Chromium, given them, sends them.
// After a sign-out and a new sign-in, the document's request carries nothing and the prompt
// comes again; declined, the first request of each kind carries nothing either, and each that
// is challenged is asked at the prompt.
TEST_F(StationCallbacksOnChromium, BasicAndDigestGoAsInPlainChromiumAndAreForgottenAtSignOut) {
    loopback::AuthServer labs("nurse", "right", "127.0.0.4");
    loopback::AuthServer plainLabs("nurse", "right", "127.0.0.5");
    ProvisionApplications("Labs", {{"Labs", labs.Origin() + "/basic/page"}});
    PlainChromium plain;
    ASSERT_TRUE(plain.Running());
    auto station = StartStation();
    const std::string port = std::to_string(labs.Port());
    int prompts = 0;
    for (const std::string scheme : {"basic", "digest"}) {
        SCOPED_TRACE(scheme);
        if (scheme == "digest") {
            const std::string frame = Target("iframe", labs.Origin());
            ClickRun(frame, "location.href = '/digest/page'");
        }
        ASSERT_TRUE(AnswerCredentialsPrompt("127.0.0.4", port, "nurse", "right", ++prompts));
        const std::string frame = Target("iframe", labs.Origin() + "/" + scheme + "/page");
        ASSERT_FALSE(frame.empty()) << Log();
        ASSERT_TRUE(testing_support::WaitUntil(
            [&] { return Evaluate(frame, "document.title").asString() == "page"; }, 30s,
            testing_support::Sleep, 50ms));
        ClickRun(frame, KindsScript(scheme));
        ASSERT_TRUE(
            testing_support::WaitUntil([&] { return Evaluate(frame, "window.kinds").isString(); },
                                       60s, testing_support::Sleep, 100ms));
        EXPECT_EQ(station_process::CountOf(Log(), "host=127.0.0.4, port=" + port), prompts);
        // Plain Chromium, given the same credentials in the address (its page on top), then on
        // the page's plain address, whose document may make requests.
        const std::string page = plainLabs.Origin() + "/" + scheme + "/page";
        ASSERT_TRUE(plain.Load("http://nurse:right@" + page.substr(7), page));
        ASSERT_TRUE(plain.Load(page, page));
        plain.Evaluate(KindsScript(scheme));
        ASSERT_TRUE(
            testing_support::WaitUntil([&] { return plain.Evaluate("window.kinds").isString(); },
                                       60s, testing_support::Sleep, 100ms));
        EXPECT_EQ(Evaluate(frame, "window.kinds"), plain.Evaluate("window.kinds"));
        EXPECT_EQ(FirstSchemes(labs, scheme), FirstSchemes(plainLabs, scheme));
        EXPECT_EQ(FirstSchemes(labs, scheme)["omit"], "");
        EXPECT_EQ(FirstSchemes(labs, scheme)["fetch"], scheme == "basic" ? "Basic" : "Digest");
    }
    // Signed out and in again: the application opens on its Basic page, which asks again.
    const size_t before = labs.Reached("/basic/").size();
    SignOutAndInAgain();
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.4", port, ++prompts));
    EXPECT_EQ(labs.Reached("/basic/page").back().authorization, "");
    const std::string frame = Target("iframe", labs.Origin() + "/basic/page");
    ASSERT_FALSE(frame.empty()) << Log();
    ClickRun(frame, KindsScript("basic"));
    // Each challenged kind asks; declined, the next one comes.
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
            if (HWND prompt = FindWindowA("AfxDialog", "Sign In"))
                PostMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return Evaluate(frame, "window.kinds").isString();
        },
        90s, testing_support::Sleep, 100ms))
        << Log();
    for (const auto& [kind, sent] : FirstSchemes(labs, "basic", before)) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(sent, "");
    }
    EXPECT_GT(station_process::CountOf(Log(), "host=127.0.0.4, port=" + port), prompts);
    CloseWithAshcombe(*station);
}

// NTLM: the application's framed document is answered at the prompt, the handshake done on a
// connection the server then takes as authenticated (its next request needs no prompt). After
// a sign-out that connection is gone: the next sign-in's first request goes on another one,
// carries nothing, and the prompt comes again.
TEST_F(StationCallbacksOnChromium, AnNtlmHandshakeAndItsConnectionEndWithTheSignOut) {
    loopback::AuthServer labs("nurse", "right", "127.0.0.4");
    ProvisionApplications("Labs", {{"Labs", labs.Origin() + "/ntlm/page"}});
    auto station = StartStation();
    const std::string port = std::to_string(labs.Port());
    ASSERT_TRUE(AnswerCredentialsPrompt("127.0.0.4", port, "nurse", "right"));
    const std::string frame = Target("iframe", labs.Origin() + "/ntlm/page");
    ASSERT_FALSE(frame.empty()) << Log();
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return Evaluate(frame, "document.title").asString() == "page"; }, 30s,
        testing_support::Sleep, 50ms));
    EXPECT_EQ(Evaluate(frame, "fetch('/ntlm/data?again').then(r => r.status)"), Json::Value(200));
    EXPECT_EQ(station_process::CountOf(Log(), "host=127.0.0.4, port=" + port), 1);
    const auto handshake = labs.Reached("/ntlm/page");
    ASSERT_EQ(handshake.size(), 3u);  // unauthenticated, negotiate, authenticate
    EXPECT_EQ(handshake.back().authorization.substr(0, 6), "NTLM T");
    SignOutAndInAgain();
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.4", port, 2));
    const auto after = labs.Reached("/ntlm/page");
    ASSERT_GT(after.size(), handshake.size());
    EXPECT_EQ(after[handshake.size()].authorization, "");
    EXPECT_EQ(after[handshake.size()].status, 401);
    std::set<int> authenticated;
    for (const auto& request : labs.Reached("/ntlm/"))
        if (request.status == 200) authenticated.insert(request.connection);
    EXPECT_EQ(authenticated.count(after[handshake.size()].connection), 0u);
    CloseWithAshcombe(*station);
}

}  // namespace station_chromium
