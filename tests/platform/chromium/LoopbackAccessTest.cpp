// Chromium's permission for reaching the loopback network, as the engine sets it: the origins the
// station serves are granted it, every other origin is refused it without a prompt (a station
// has no one to answer one). Named after the Chromium behaviour, so an update that changes it
// fails here by name.

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "ChromiumHarness.h"

using namespace chromium_harness;

namespace {

class LoopbackServer {
public:
    LoopbackServer() {
        m_server.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Access-Control-Allow-Origin", "*");
            response.set_content("hello", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~LoopbackServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/hello"; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

std::string PageValue(Harness& harness, CefRefPtr<CefBrowser> browser,
                      const std::string& expression) {
    Json::Value params, result;
    params["expression"] = expression;
    params["returnByValue"] = true;
    params["awaitPromise"] = true;
    harness.Engine()->Pipe().Call(
        "Runtime.evaluate", params,
        static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->SessionId(), &result);
    return result["result"].get("value", "").asString();
}

TEST(ChromiumLoopbackPermissionTest, TheStationsOriginIsGrantedAndAnotherIsDeniedWithoutAPrompt) {
    if (!Harness::ChromiumInstalled()) GTEST_SKIP() << "Chromium is not installed";
    LoopbackServer server;
    Harness harness;
    ASSERT_TRUE(harness.Start());
    auto app = harness.Open("https://app.test/simple.html");
    auto other = harness.Open("https://api.test/simple.html");
    ASSERT_TRUE(app && other);
    ASSERT_TRUE(harness.PumpUntil([] { return Shared().Count("ready") >= 2; }));
    // api.test stops being an origin the station serves: its page keeps running, as a page of
    // another origin.
    CefRegisterSchemeHandlerFactory("https", "api.test", nullptr);

    const std::string state =
        "navigator.permissions.query({name: 'loopback-network'})"
        ".then(s => s.state, e => 'error: ' + e.message)";
    const std::string fetch =
        "fetch('" + server.Url() + "').then(r => r.text()).catch(e => 'refused: ' + e.message)";
    EXPECT_EQ(PageValue(harness, app, state), "granted");
    EXPECT_EQ(PageValue(harness, app, fetch), "hello");
    // Denied, not "prompt": no window would ask.
    EXPECT_EQ(PageValue(harness, other, state), "denied");
    EXPECT_EQ(PageValue(harness, other, fetch).rfind("refused", 0), 0u);
    EXPECT_EQ(PageValue(harness, other,
                        "navigator.permissions.query({name: 'local-network'}).then(s => s.state)"),
              "denied");
    harness.Stop();
}

}  // namespace

namespace {

// Chromium sends a paused request on to the station's loopback server when the request is
// continued with that address, and trusts the server's certificate by its key's hash.
TEST(ChromiumContinueRequestTest, ALargeAnswerComesFromTheLoopbackServerWhole) {
    if (!Harness::ChromiumInstalled()) GTEST_SKIP() << "Chromium is not installed";
    Harness harness;
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.Engine()->Loopback() && harness.Engine()->Loopback()->Running());
    auto app = harness.Open("https://app.test/simple.html");
    ASSERT_TRUE(harness.PumpUntil([] { return Shared().Count("ready") >= 1; }));
    EXPECT_EQ(PageValue(harness, app,
                        "fetch('/files/four-mb.bin').then(r => r.arrayBuffer()).then(b => {"
                        "const v = new Uint8Array(b); return v.length + ':' + v.every(c => c === "
                        "120); }).catch(e => 'failed: ' + e.message)"),
              "4194304:true");
    EXPECT_EQ(harness.Engine()->Loopback()->Served(), 1);
    harness.Stop();
}

}  // namespace

namespace {

class HttpsPeer {
public:
    explicit HttpsPeer(const chromium_engine::LoopbackCertificate& certificate)
        : m_server(certificate.Cert(), certificate.Key()) {
        m_server.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Access-Control-Allow-Origin", "*");
            response.set_content("hello", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~HttpsPeer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/hello"; }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Chromium trusts the run's own loopback certificate, by its key's hash, and no other.
TEST(ChromiumCertificateTest, ALoopbackServerWithAForeignCertificateIsRefused) {
    if (!Harness::ChromiumInstalled()) GTEST_SKIP() << "Chromium is not installed";
    Harness harness;
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.Engine()->Loopback());
    HttpsPeer own(harness.Engine()->Loopback()->Certificate());
    chromium_engine::LoopbackCertificate foreignCertificate;
    HttpsPeer foreign(foreignCertificate);
    auto app = harness.Open("https://app.test/simple.html");
    ASSERT_TRUE(harness.PumpUntil([] { return Shared().Count("ready") >= 1; }));
    // The UI loop runs meanwhile: a certificate error is the client's to decide there.
    auto fetch = [&](const std::string& url) {
        harness.Evaluate(app, "window.answer = ''; fetch('" + url +
                                  "').then(r => r.text()).catch(e => 'refused: ' + e.message)"
                                  ".then(v => window.answer = v); 0");
        std::string answer;
        harness.PumpUntil([&] {
            answer = harness.Evaluate(app, "window.answer").asString();
            return !answer.empty();
        });
        return answer;
    };
    EXPECT_EQ(fetch(own.Url()), "hello");
    EXPECT_EQ(fetch(foreign.Url()).rfind("refused", 0), 0u);
    harness.Stop();
}

}  // namespace
