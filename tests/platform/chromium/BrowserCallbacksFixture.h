#pragma once
// The fixture of the client handler's callbacks on Chromium: a client that records what each
// callback heard and answers as the station's does, the pages the checks load (plain HTTP on
// 127.0.0.1, a frame of localhost, another site; a server that asks for credentials) and a page
// behind a certificate no one trusts.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "ChromiumHarness.h"
#include "chromium/AuthExtension.h"
#include "chromium/BrowserCallbacks.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileDrag.h"
#include "tests/support/FileText.h"
#include "tests/support/InputEvents.h"
#include "tests/support/LoopbackCertificate.h"

namespace browser_callbacks {

using namespace chromium_harness;
namespace fs = std::filesystem;

// The document a test's browser opens first: one the engine serves (the harness's host).
inline constexpr char kFirstPage[] = "https://app.test/simple.html?first";
inline constexpr char kJpegBase64[] = "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAEBAQ==";

// What the client heard, by callback name, with a detail each.
struct Heard {
    std::mutex mutex;
    std::multimap<std::string, std::string> calls;
    void Add(const std::string& name, const std::string& detail) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.emplace(name, detail);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }
    std::vector<std::string> Of(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        auto [from, to] = calls.equal_range(name);
        for (auto it = from; it != to; ++it) out.push_back(it->second);
        return out;
    }
};

class CallbackClient : public CefClient,
                       public CefLifeSpanHandler,
                       public CefLoadHandler,
                       public CefRequestHandler,
                       public CefDownloadHandler,
                       public CefKeyboardHandler,
                       public CefContextMenuHandler,
                       public CefDragHandler {
public:
    explicit CallbackClient(fs::path downloads) : m_downloads(std::move(downloads)) {}
    Heard heard;
    std::atomic<bool> holdChallenges{false};
    CefRefPtr<CefAuthCallback> held;  // under heard.mutex
    // Set: every challenge is answered with these (user, password), as a person who knows them.
    std::optional<std::pair<std::string, std::string>> answerWith;  // set before a row loads

    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
    CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }

    // As the station's: F10 and Alt are swallowed, Back and Forward leave the menu, every drag
    // is refused.
    bool OnKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, CefEventHandle) override {
        heard.Add("OnKeyEvent", std::to_string(event.windows_key_code) +
                                    (event.type == KEYEVENT_KEYUP ? " up" : " down"));
        return event.windows_key_code == 121 || event.windows_key_code == 18;
    }
    void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                             CefRefPtr<CefContextMenuParams> params,
                             CefRefPtr<CefMenuModel> model) override {
        model->Remove(100);
        model->Remove(101);
        heard.Add("OnBeforeContextMenu", std::to_string(params->GetXCoord()) + "," +
                                             std::to_string(params->GetYCoord()) + " " +
                                             std::to_string(model->GetCount()) + " left");
    }
    bool OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> data,
                     cef_drag_operations_mask_t) override {
        heard.Add("OnDragEnter", data->GetFileName().ToString());
        return true;
    }
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
        heard.Add("OnBeforeClose", std::to_string(browser->GetIdentifier()));
    }
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus status, int,
                                   const CefString&) override {
        heard.Add("OnRenderProcessTerminated", std::to_string(status));
    }

    bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                        bool, bool) override {
        const std::string url = request->GetURL();
        heard.Add("OnBeforeBrowse", url);
        return url.find("cancel-me") != std::string::npos;
    }
    bool OnOpenURLFromTab(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url,
                          cef_window_open_disposition_t disposition, bool userGesture) override {
        heard.Add("OnOpenURLFromTab", url.ToString() + " " + std::to_string(disposition) +
                                          (userGesture ? " gesture" : ""));
        return url.ToString().find("allow-tab") == std::string::npos;
    }
    bool GetAuthCredentials(CefRefPtr<CefBrowser>, const CefString& originUrl, bool isProxy,
                            const CefString& host, int port, const CefString& realm,
                            const CefString& scheme, CefRefPtr<CefAuthCallback> callback) override {
        heard.Add("GetAuthCredentials", originUrl.ToString() + " " + host.ToString() + ":" +
                                            std::to_string(port) + " " + realm.ToString() + " " +
                                            scheme.ToString() + (isProxy ? " proxy" : ""));
        if (holdChallenges) {
            // Left open, as a prompt nobody has answered yet.
            std::lock_guard<std::mutex> lock(heard.mutex);
            held = callback;
            return true;
        }
        if (answerWith) {
            CefPostTask(TID_UI, [callback, answer = *answerWith] {
                callback->Continue(answer.first, answer.second);
            });
            return true;
        }
        // Answered later, as the station's dialog does: wrong credentials the first time, then
        // cancelled (the server's refusal is the page).
        const bool first = m_challenges++ == 0;
        CefPostTask(TID_UI, [callback, first] {
            if (first)
                callback->Continue("nurse", "wrong");
            else
                callback->Cancel();
        });
        return true;
    }
    bool OnCertificateError(CefRefPtr<CefBrowser>, cef_errorcode_t error, const CefString& url,
                            CefRefPtr<CefSSLInfo>, CefRefPtr<CefCallback>) override {
        heard.Add("OnCertificateError", std::to_string(error) + " " + url.ToString());
        return false;
    }
    bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int, const CefString& url,
                       const CefString&, cef_window_open_disposition_t disposition, bool,
                       const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>&,
                       CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool*) override {
        heard.Add("OnBeforePopup", url.ToString() + (frame && !frame->IsMain() ? " framed" : "") +
                                       " " + std::to_string(disposition));
        return true;
    }
    // As the station's: script of its own in every frame whose document starts.
    void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, TransitionType) override {
        frame->ExecuteJavaScript("window.wmLoadStarts = (window.wmLoadStarts || 0) + 1;", "", 0);
    }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override {
        if (frame->IsMain())
            heard.Add("OnLoadEnd", std::to_string(status) + " " + frame->GetURL().ToString());
    }
    void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode error,
                     const CefString&, const CefString& failedUrl) override {
        if (frame->IsMain())
            heard.Add("OnLoadError", std::to_string(error) + " " + failedUrl.ToString());
    }
    bool CanDownload(CefRefPtr<CefBrowser>, const CefString& url, const CefString&) override {
        heard.Add("CanDownload", url.ToString().substr(0, 22));
        return true;
    }
    bool OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                          const CefString& suggestedName,
                          CefRefPtr<CefBeforeDownloadCallback> callback) override {
        const std::string name = suggestedName.ToString();
        heard.Add("OnBeforeDownload", name);
        // A refused one (the engine's shared snapshot) is not continued.
        if (name.find("refused") != std::string::npos) return false;
        callback->Continue((m_downloads / name).string(), false);
        return true;
    }
    void OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> item,
                           CefRefPtr<CefDownloadItemCallback>) override {
        if (item->IsComplete())
            heard.Add("OnDownloadUpdated", item->GetSuggestedFileName().ToString() + " " +
                                               item->GetFullPath().ToString());
    }

private:
    const fs::path m_downloads;
    std::atomic<int> m_challenges{0};
    IMPLEMENT_REFCOUNTING(CallbackClient);
};

// The pages the rows load: plain HTTP on 127.0.0.1 (and a frame of localhost, another site).
class PageServer {
public:
    PageServer() {
        m_server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><title>page</title>", "text/html");
        });
        m_server.Get("/auth", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                m_authTries.push_back(req.get_header_value("Authorization"));
            }
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"ward\"");
            res.set_content("<!doctype html>denied", "text/html");
        });
        m_server.Get("/download", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string("<!doctype html><a id=a download='") +
                                req.get_param_value("name") + "' href='data:image/jpeg;base64," +
                                kJpegBase64 + "'>x</a><script>a.click()</script>",
                            "text/html");
        });
        // Two links, one above the other: a tab of the first is refused, of the second allowed.
        m_server.Get("/links", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<!doctype html><style>body{margin:0}a{display:block;height:100px}</style>"
                "<a href='/page?tab-refused'>refused</a><a href='/page?allow-tab'>allowed</a>",
                "text/html");
        });
        m_server.Get("/framing", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><iframe src='http://localhost:" +
                                std::to_string(m_port) + "/opener'></iframe>",
                            "text/html");
        });
        m_server.Get("/framing-same", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><iframe src='/page?inner'></iframe>", "text/html");
        });
        // A frame of another site that asks for credentials: Chromium leaves its challenge
        // to the engine.
        m_server.Get("/framing-auth", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><iframe src='http://localhost:" +
                                std::to_string(m_port) + "/auth'></iframe>",
                            "text/html");
        });
        m_server.Get("/opener", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><p>framed</p>", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        EXPECT_TRUE(testing_support::WaitUntil([this] { return m_server.is_running(); },
                                               std::chrono::seconds(5)));
    }
    ~PageServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Port() const { return m_port; }
    std::vector<std::string> AuthTries() {
        std::lock_guard lock(m_mutex);
        return m_authTries;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_authTries;
};

// A page behind a certificate no one trusts; it counts the requests that got through.
class UntrustedServer {
public:
    UntrustedServer() : m_server(m_certificate.Cert(), m_certificate.Key()) {
        m_server.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++m_requests;
            res.set_content("<!doctype html>secret", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        EXPECT_TRUE(testing_support::WaitUntil([this] { return m_server.is_running(); },
                                               std::chrono::seconds(5)));
    }
    ~UntrustedServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/login"; }
    int Requests() const { return m_requests; }

private:
    loopback::Certificate m_certificate;
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_requests{0};
};

using testing_support::ClosedPort;

class BrowserCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Harness::ChromiumInstalled())
            GTEST_SKIP() << "Chromium is not installed (" << chromium_engine::kChromiumBinary
                         << "); scripts/deps.sh installs it.";
        m_downloads = fs::temp_directory_path() / ("wm-cb-" + std::to_string(::getpid()));
        fs::create_directories(m_downloads);
        m_client = new CallbackClient(m_downloads);
        ASSERT_TRUE(m_harness.Start());
        CefWindowInfo info;
        info.bounds = CefRect(0, 0, 800, 600);
        m_browser = CefBrowserHost::CreateBrowserSync(info, m_client, kFirstPage,
                                                      CefBrowserSettings(), nullptr, nullptr);
        ASSERT_TRUE(m_browser);
        // A first document of the test's own ends its load before a row starts one: not the
        // blank page Chromium starts with, whose load may have ended before the browser
        // listened (the test's process held up on a loaded machine), never to be heard. What the
        // engine asked the client while it made the browser (its answers for the page's script)
        // is not what a row heard.
        ASSERT_TRUE(WaitFor("OnLoadEnd", std::string("200 ") + kFirstPage)) << Heard("OnLoadEnd");
        // The station's extension takes every challenge once it runs with the station's hosts;
        // a row's first page may come before that otherwise.
        ASSERT_TRUE(m_harness.Engine()->Auth().WaitUntilReady(std::chrono::seconds(20)));
        m_client->heard.Clear();
    }
    void TearDown() override {
        m_browser = nullptr;
        m_harness.Stop();
        std::error_code ec;
        fs::remove_all(m_downloads, ec);
    }

    void Load(const std::string& url) { m_browser->GetMainFrame()->LoadURL(url); }
    bool WaitFor(const std::string& callback, const std::string& part) {
        return m_harness.PumpUntil([&] {
            for (const auto& detail : m_client->heard.Of(callback))
                if (detail.find(part) != std::string::npos) return true;
            return false;
        });
    }
    std::string Heard(const std::string& callback) {
        std::string text;
        for (const auto& detail : m_client->heard.Of(callback)) text += detail + "\n";
        return text;
    }
    const std::string& MainSession() {
        return static_cast<chromium_engine::ChromiumBrowser*>(m_browser.get())->SessionId();
    }
    void Input(const std::string& method, const Json::Value& params) {
        m_harness.Engine()->Pipe().Call(method, params, MainSession());
    }
    Json::Value Eval(const std::string& expression) {
        Json::Value params, result;
        params["expression"] = expression;
        params["returnByValue"] = true;
        m_harness.Engine()->Pipe().Call("Runtime.evaluate", params, MainSession(), &result);
        return result["result"]["value"];
    }
    void Press(int code, const char* key, int modifiers = 0) {
        for (const char* type : {"rawKeyDown", "keyUp"})
            Input("Input.dispatchKeyEvent", testing_support::KeyEvent(type, code, key, modifiers));
    }
    // What kinds of event the page's own listeners saw since the last call (they are
    // registered after the station's script).
    std::string Seen() {
        return Eval(R"((function () {
          if (!window.wmSeen) {
            window.wmSeen = [];
            ['keydown', 'contextmenu', 'dragenter', 'dragover', 'drop'].forEach(function (t) {
              window.addEventListener(t, function (e) { wmSeen.push(t + ':' + (e.keyCode || 0)); }, true);
            });
          }
          var seen = wmSeen.filter(function (s, i) { return wmSeen.indexOf(s) === i; }).join(' ');
          wmSeen.length = 0;
          return seen;
        })())")
            .asString();
    }
    // A click as a person makes it (modifiers: 2 Ctrl, 8 Shift).
    void Click(int x, int y, int modifiers, const char* button = "left") {
        for (const Json::Value& mouse : testing_support::MouseClick(x, y, button, modifiers)) {
            Input("Input.dispatchMouseEvent", mouse);
        }
    }
    std::string Session(const std::string& frameUrlPart) {
        auto* browser = static_cast<chromium_engine::ChromiumBrowser*>(m_browser.get());
        for (auto& frame : browser->Frames())
            if (frame->GetURL().ToString().find(frameUrlPart) != std::string::npos)
                return frame->SessionId();
        return {};
    }

    Harness m_harness;
    fs::path m_downloads;
    CefRefPtr<CallbackClient> m_client;
    CefRefPtr<CefBrowser> m_browser;
    PageServer m_pages;
    UntrustedServer m_untrusted;
    const int m_closedPort = ClosedPort();
};

}  // namespace browser_callbacks
