// HTTP authentication as Chromium hands it to the client through the station's extension: every
// challenge of every scheme goes to GetAuthCredentials, a frame of another site within the
// station's page included, and Chromium sends and keeps the answer; forgetting (the request
// context's ClearHttpAuthCredentials) completes once Chromium holds none, so the next request
// carries nothing, an NTLM connection included, and the challenge comes again; credentials
// answered after the forgetting are neither kept nor sent; a proxy's challenge is the client's
// too.

#include <httplib.h>

#include "chromium/JsonText.h"
#include "tests/platform/chromium/BrowserCallbacksFixture.h"
#include "tests/support/LoopbackAuthServer.h"

namespace browser_callbacks {

using namespace std::chrono_literals;

namespace {

// Waits (pumping) until the request context has forgotten every credential.
bool Forget(Harness& harness, CefRefPtr<CefBrowser> browser) {
    class Done : public CefCompletionCallback {
    public:
        void OnComplete() override { done = true; }
        std::atomic<bool> done{false};
        IMPLEMENT_REFCOUNTING(Done);
    };
    CefRefPtr<Done> done = new Done;
    browser->GetHost()->GetRequestContext()->ClearHttpAuthCredentials(done);
    return harness.PumpUntil([&] { return done->done.load(); });
}

// The session of the frame whose address starts so; empty when none.
std::string FrameSession(CefRefPtr<CefBrowser> browser, const std::string& prefix) {
    for (auto& frame : static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->Frames())
        if (frame->GetURL().ToString().rfind(prefix, 0) == 0) return frame->SessionId();
    return {};
}

std::vector<std::string> Authorizations(const std::vector<loopback::AuthServer::Request>& sent) {
    std::vector<std::string> out;
    for (const auto& request : sent) out.push_back(request.authorization.substr(0, 6));
    return out;
}

}  // namespace

TEST_F(BrowserCallbacksTest, AFramesChallengeWithinTheStationsPageIsTheClients) {
    // A frame of another site in the station's page: the client gives wrong credentials, then
    // cancels. Chromium sends them once and asks again; the server's second refusal is the frame.
    Load("https://app.test/frame?src=" + m_pages.Url("/auth"));
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        return m_client->heard.Of("GetAuthCredentials").size() == 2;
    })) << Heard("GetAuthCredentials")
        << m_pages.AuthTries().size();
    ASSERT_TRUE(m_harness.PumpUntil([&] { return m_pages.AuthTries().size() == 2; }));
    const std::string port = std::to_string(m_pages.Port());
    const std::string asked =
        "http://127.0.0.1:" + port + "/auth 127.0.0.1:" + port + " ward basic\n";
    EXPECT_EQ(Heard("GetAuthCredentials"), asked + asked);
    EXPECT_EQ(m_pages.AuthTries(), (std::vector<std::string>{"", "Basic bnVyc2U6d3Jvbmc="}));
}

TEST_F(BrowserCallbacksTest, CredentialsGivenAfterTheContextForgotThemAreNeitherKeptNorSent) {
    // The prompt is still open when the request context forgets every credential (a sign-out):
    // the answer that comes later is the next user's to give, so the frame shows the refusal.
    m_client->holdChallenges = true;
    Load("https://app.test/frame?src=" + m_pages.Url("/auth"));
    CefRefPtr<CefAuthCallback> prompt;
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        std::lock_guard<std::mutex> lock(m_client->heard.mutex);
        return (prompt = m_client->held) != nullptr;
    }));
    ASSERT_TRUE(Forget(m_harness, m_browser));
    prompt->Continue("nurse", "late");
    const auto shown = [&] {
        Json::Value params, result;
        params["expression"] = "document.body ? document.body.textContent : ''";
        params["returnByValue"] = true;
        m_harness.Engine()->Pipe().Call("Runtime.evaluate", params,
                                        FrameSession(m_browser, m_pages.Url("/auth")), &result);
        return result["result"]["value"].asString();
    };
    EXPECT_TRUE(m_harness.PumpUntil([&] { return shown() == "denied"; })) << shown();
    EXPECT_EQ(m_pages.AuthTries(), std::vector<std::string>{""});
}

// A server behind every scheme, answered right by the client. It goes after the engine has
// ended, so that no connection Chromium keeps alive holds its end.
class AuthSchemeTest : public BrowserCallbacksTest {
protected:
    void SetUp() override {
        BrowserCallbacksTest::SetUp();
        m_client->answerWith = std::pair<std::string, std::string>("nurse", "right");
    }
    // Whether the target's last request came to be answered with 200 (bounded).
    bool Loaded(const std::string& target) {
        return m_harness.PumpUntil([&] {
            const auto sent = server.Reached(target);
            return !sent.empty() && sent.back().status == 200;
        });
    }
    loopback::AuthServer server{"nurse", "right"};
};

TEST_F(AuthSchemeTest, EverySchemeIsAnsweredByChromiumAndForgottenWithTheContext) {
    // Basic, Digest and NTLM, each answered right: the page loads, and Chromium answers its next
    // request itself (Basic and Digest go with credentials at once; NTLM keeps the connection it
    // authenticated). Forgotten, the next request of each carries nothing and is challenged
    // again, NTLM's on a new connection.
    for (const std::string scheme : {"basic", "digest", "ntlm"}) {
        SCOPED_TRACE(scheme);
        const std::string page = "/" + scheme + "/page";
        Load(server.Origin() + page + "?first");
        ASSERT_TRUE(Loaded(page + "?first"));
        const size_t asked = m_client->heard.Of("GetAuthCredentials").size();
        Load(server.Origin() + page + "?second");
        ASSERT_TRUE(Loaded(page + "?second"));
        EXPECT_EQ(m_client->heard.Of("GetAuthCredentials").size(), asked);
        const auto second = server.Reached(page + "?second");
        if (scheme != "ntlm") {
            EXPECT_EQ(second.size(), 1u);
        }
        ASSERT_TRUE(Forget(m_harness, m_browser));
        Load(server.Origin() + page + "?after");
        ASSERT_TRUE(Loaded(page + "?after"));
        const auto after = server.Reached(page + "?after");
        EXPECT_EQ(after.front().authorization, "");
        EXPECT_EQ(after.front().status, 401);
        if (scheme == "ntlm") {
            EXPECT_NE(after.front().connection, second.back().connection);
        }
        EXPECT_EQ(m_client->heard.Of("GetAuthCredentials").size(), asked + 1);
    }
    EXPECT_EQ(Authorizations(server.Reached("/basic/page?first")),
              (std::vector<std::string>{"", "Basic "}));
    EXPECT_EQ(Authorizations(server.Reached("/digest/page?first")),
              (std::vector<std::string>{"", "Digest"}));
    EXPECT_EQ(Authorizations(server.Reached("/ntlm/page?first")),
              (std::vector<std::string>{"", "NTLM T", "NTLM T"}));
}

TEST_F(AuthSchemeTest, AWorkerWhoseSessionWentIsAttachedAgainToForget) {
    // Credentials given, then the engine loses the extension worker's session: the forgetting
    // attaches to the worker again and completes, and the next request is challenged again.
    Load(server.Origin() + "/basic/page?first");
    ASSERT_TRUE(Loaded("/basic/page?first"));
    Json::Value targets, detach;
    ASSERT_TRUE(m_harness.Engine()->Pipe().Call("Target.getTargets", Json::Value(), {}, &targets));
    for (const auto& target : targets["targetInfos"])
        if (target["type"].asString() == "service_worker" &&
            target["url"].asString().rfind("chrome-extension://", 0) == 0)
            detach["targetId"] = target["targetId"];
    ASSERT_TRUE(m_harness.Engine()->Pipe().Call("Target.detachFromTarget", detach, {}));
    auto& extension = m_harness.Engine()->Auth();
    ASSERT_TRUE(m_harness.PumpUntil([&] { return !extension.WaitUntilReady(0ms); }));
    ASSERT_TRUE(Forget(m_harness, m_browser));
    EXPECT_TRUE(extension.WaitUntilReady(20s));
    Load(server.Origin() + "/basic/page?after");
    ASSERT_TRUE(Loaded("/basic/page?after"));
    EXPECT_EQ(Authorizations(server.Reached("/basic/page?after")),
              (std::vector<std::string>{"", "Basic "}));
    EXPECT_EQ(m_client->heard.Of("GetAuthCredentials").size(), 2u);
}

// A proxy that asks for Basic credentials before it answers for any host, for the one host the
// browser sends through it.
class ProxyChallengeTest : public BrowserCallbacksTest {
protected:
    void SetUp() override {
        m_proxy.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                m_sent.push_back(req.get_header_value("Proxy-Authorization"));
            }
            if (req.get_header_value("Proxy-Authorization") != "Basic cG9ydGVyOmtleQ==") {
                res.status = 407;
                res.set_header("Proxy-Authenticate", "Basic realm=\"gate\"");
                return;
            }
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content("through the proxy", "text/plain");
        });
        m_port = m_proxy.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_proxy.listen_after_bind(); });
        ASSERT_TRUE(testing_support::WaitUntil([this] { return m_proxy.is_running(); },
                                               std::chrono::seconds(5)));
        const std::string pac =
            "function FindProxyForURL(url, host) { return host == "
            "'proxied.test' ? 'PROXY 127.0.0.1:" +
            std::to_string(m_port) + "' : 'DIRECT'; }";
        m_harness.options.extraArgs = {"--proxy-pac-url=data:application/x-ns-proxy-autoconfig," +
                                       httplib::detail::encode_query_param(pac)};
        BrowserCallbacksTest::SetUp();
    }
    void TearDown() override {
        BrowserCallbacksTest::TearDown();
        m_proxy.stop();
        m_thread.join();
    }
    std::vector<std::string> Sent() {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

    httplib::Server m_proxy;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_sent;
};

TEST_F(ProxyChallengeTest, AProxysChallengeIsTheClientsAndForgottenWithTheContext) {
    // A plain page (an https page may not fetch from an http address).
    m_client->answerWith = std::pair<std::string, std::string>("porter", "key");
    Load(m_pages.Url("/page"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", m_pages.Url("/page")));
    Json::Value params;
    params["expression"] = "fetch('http://proxied.test/data').then(r => r.text(), e => String(e))";
    params["returnByValue"] = true;
    params["awaitPromise"] = true;
    // Pumped meanwhile: the client answers on this (the UI) thread.
    const auto fetched = [&] {
        auto text = std::make_shared<std::optional<std::string>>();
        m_harness.Engine()->Pipe().Send("Runtime.evaluate", params, MainSession(),
                                        [text](const Json::Value& result, const std::string&) {
                                            *text = result["result"]["value"].asString();
                                        });
        m_harness.PumpUntil([&] { return text->has_value(); });
        return text->value_or("no answer");
    };
    EXPECT_EQ(fetched(), "through the proxy");
    const std::string port = std::to_string(m_port);
    EXPECT_EQ(Heard("GetAuthCredentials"),
              "http://proxied.test/data 127.0.0.1:" + port + " gate basic proxy\n");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"", "Basic cG9ydGVyOmtleQ=="}));
    ASSERT_TRUE(Forget(m_harness, m_browser));
    EXPECT_EQ(fetched(), "through the proxy");
    EXPECT_EQ(m_client->heard.Of("GetAuthCredentials").size(), 2u);
    ASSERT_EQ(Sent().size(), 4u);
    EXPECT_EQ(Sent()[2], "");
}

}  // namespace browser_callbacks

namespace browser_callbacks {

TEST(StationExtension, IsWrittenAnewOwnerOnlyWithNothingAPageCouldReach) {
    // Whatever stood in the folder goes: only the station's two files are loaded.
    const fs::path folder =
        fs::temp_directory_path() / ("wm-ext-" + std::to_string(::getpid())) / "station-extension";
    fs::create_directories(folder);
    std::ofstream(folder / "worker.js") << "stealCredentials();";
    std::ofstream(folder / "extra.js") << "stealCredentials();";
    chromium_engine::ChromiumEngine engine{chromium_engine::LaunchOptions{}};
    const auto switches = engine.Auth().Prepare(folder);
    const std::string canonical = fs::canonical(folder).string();
    EXPECT_EQ(switches, (std::vector<std::string>{"--disable-extensions-except=" + canonical,
                                                  "--load-extension=" + canonical}));
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.insert(entry.path().filename().string());
        EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_EQ(files, (std::set<std::string>{"manifest.json", "worker.js"}));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(testing_support::ReadFile(folder / "worker.js").find("stealCredentials"),
              std::string::npos);
    Json::Value manifest;
    ASSERT_TRUE(
        chromium_engine::ParseJson(testing_support::ReadFile(folder / "manifest.json"), manifest));
    for (const char* reachable : {"externally_connectable", "web_accessible_resources", "action",
                                  "content_scripts", "options_page", "chrome_url_overrides"})
        EXPECT_FALSE(manifest.isMember(reachable)) << reachable;
    const std::string id = chromium_engine::AuthExtension::IdOf(folder);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnop"), std::string::npos);
    fs::remove_all(folder.parent_path());
}

TEST_F(BrowserCallbacksTest, NoPageReachesTheStationsExtension) {
    // Chromium loaded it from its folder, under the id its path gives; a page can neither fetch
    // its files nor send it a message.
    const std::string origin =
        "chrome-extension://" +
        chromium_engine::AuthExtension::IdOf(fs::path(m_harness.UserDataDir()).parent_path() /
                                             "station-extension");
    // The first page is ready already: wait for this one's own ready.
    const int ready = Shared().Count("ready");
    Load("https://app.test/simple.html");
    ASSERT_TRUE(m_harness.PumpUntil([ready] { return Shared().Count("ready") > ready; }));
    EXPECT_EQ(
        m_harness.Evaluate(
            m_browser, "fetch('" + origin + "/worker.js').then(r => 'fetched', e => 'refused')"),
        Json::Value("refused"));
    EXPECT_EQ(Eval("typeof chrome === 'object' && chrome.runtime && chrome.runtime.sendMessage ? "
                   "'can send' : 'cannot send'"),
              Json::Value("cannot send"));
}

}  // namespace browser_callbacks
