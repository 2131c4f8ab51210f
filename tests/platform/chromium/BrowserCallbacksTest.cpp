// The client handler's callbacks as Chromium delivers them: each row of the one table makes a page
// or a person do what should reach one callback (a navigation, a failed load, a server's
// challenge, an untrusted certificate, a download, a framed page's popup, a link opened in a new
// tab, keys, the context menu, a drag, a crashed renderer, a closed browser), and the test fails
// for every callback that never came. The client answers as the station's does, and each row
// checks that the answer held where the page would show it.
//
// OnSelectClientCertificate has no row: Chromium never asks over DevTools. A server that asks
// for a client certificate gets none from it (Chromium answers the request itself, with no
// certificate), which is the station's own answer; the load then fails with
// ERR_BAD_SSL_CLIENT_AUTH_CERT when the server insists, and nothing else is reported.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "ChromiumHarness.h"
#include "chromium/BrowserCallbacks.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileDrag.h"
#include "tests/support/FileText.h"
#include "tests/support/LoopbackCertificate.h"

using namespace chromium_harness;

namespace {

namespace fs = std::filesystem;

constexpr char kJpegBase64[] = "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAEBAQ==";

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
        m_browser = CefBrowserHost::CreateBrowserSync(info, m_client, "", CefBrowserSettings(),
                                                      nullptr, nullptr);
        ASSERT_TRUE(m_browser);
        // The blank first document ends its load before a row starts one of its own; what the
        // engine asked the client while it made the browser (its answers for the page's
        // script) is not what a row heard.
        ASSERT_TRUE(WaitFor("OnLoadEnd", "200"));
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
        for (const char* type : {"rawKeyDown", "keyUp"}) {
            Json::Value params;
            params["type"] = type;
            params["windowsVirtualKeyCode"] = code;
            params["key"] = key;
            params["code"] = key;
            params["modifiers"] = modifiers;
            Input("Input.dispatchKeyEvent", params);
        }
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
        for (const char* type : {"mousePressed", "mouseReleased"}) {
            Json::Value mouse;
            mouse["type"] = type;
            mouse["x"] = x;
            mouse["y"] = y;
            mouse["button"] = button;
            mouse["clickCount"] = 1;
            mouse["modifiers"] = modifiers;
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

TEST_F(BrowserCallbacksTest, EveryCallbackOfTheTableIsDeliveredOnChromium) {
    struct Row {
        const char* callback;
        std::string expected;  // a part of the detail the callback must have heard
        std::function<void()> trigger;
        std::function<void()> check = [] {};  // the client's answer held
    };
    const fs::path dropped = m_downloads / "dropped.txt";
    std::ofstream(dropped) << "a file from the desktop";
    const std::string refused = "http://127.0.0.1:" + std::to_string(m_closedPort) + "/idp";
    const std::vector<Row> kRows = {
        {"OnBeforeBrowse", "/page", [&] { Load(m_pages.Url("/page")); }},
        {"OnLoadEnd", "200 " + m_pages.Url("/page"), [] {}},
        {"OnLoadError", std::to_string(ERR_CONNECTION_REFUSED) + " " + refused,
         [&] { Load(refused); }},
        {"GetAuthCredentials", "127.0.0.1:", [&] { Load(m_pages.Url("/auth")); }},
        {"OnCertificateError", std::to_string(ERR_CERT_AUTHORITY_INVALID) + " " + m_untrusted.Url(),
         [&] { Load(m_untrusted.Url()); }},
        {"CanDownload", "data:image/jpeg;base64",
         [&] { Load(m_pages.Url("/download?name=snap.jpg")); }},
        {"OnBeforeDownload", "snap.jpg", [] {}},
        {"OnDownloadUpdated", "snap.jpg " + (m_downloads / "snap.jpg").string(), [] {}},
        {"OnBeforePopup", "/page framed",
         [&] {
             Load(m_pages.Url("/framing"));
             ASSERT_TRUE(m_harness.PumpUntil([&] { return !Session("/opener").empty(); }));
             Json::Value params;
             params["expression"] = "window.open('" + m_pages.Url("/page") + "')";
             params["userGesture"] = true;
             m_harness.Engine()->Pipe().Call("Runtime.evaluate", params, Session("/opener"));
         }},
        {"OnOpenURLFromTab", m_pages.Url("/page?tab-refused") + " 4 gesture",
         [&] {
             Load(m_pages.Url("/links"));
             ASSERT_TRUE(WaitFor("OnLoadEnd", "/links"));
             Click(20, 20, 2);
         },
         [&] { EXPECT_EQ(Heard("OnBeforePopup").find("tab-refused"), std::string::npos); }},
        {"OnKeyEvent", "121 down",
         [&] {
             Load(m_pages.Url("/page?input"));
             ASSERT_TRUE(WaitFor("OnLoadEnd", "/page?input"));
             Input("Page.bringToFront", Json::objectValue);
             Seen();
             Press(121, "F10");
             Press(18, "Alt", 1);
             Press(120, "F9");
         },
         [&] {
             ASSERT_TRUE(WaitFor("OnKeyEvent", "120 up"));
             EXPECT_EQ(Seen(), "keydown:120");  // F10 and Alt never reached the page
         }},
        {"OnBeforeContextMenu", "3,3 3 left",
         [&] {
             for (const char* type : {"mousePressed", "mouseReleased"}) {
                 Json::Value mouse;
                 mouse["type"] = type;
                 mouse["x"] = 3;
                 mouse["y"] = 3;
                 mouse["button"] = "right";
                 mouse["clickCount"] = 1;
                 Input("Input.dispatchMouseEvent", mouse);
             }
         },
         [&] {
             EXPECT_EQ(Seen(), "contextmenu:0");
             // The menu shown offers what the client left: never Back or Forward.
             EXPECT_EQ(Eval("(document.querySelector('wardmere-menu') || {getAttribute: String})"
                            ".getAttribute('commands')")
                           .asString(),
                       "102 131");
         }},
        // Chromium names no file of a drag before its drop: the client hears that a file comes.
        {"OnDragEnter", "file",
         [&] {
             for (const Json::Value& drag : testing_support::FileDragEvents(dropped))
                 Input("Input.dispatchDragEvent", drag);
         },
         [&] {
             EXPECT_EQ(Seen(), "");  // refused: the page saw nothing of it
             EXPECT_EQ(m_browser->GetMainFrame()->GetURL().ToString(), m_pages.Url("/page?input"));
         }},
        {"OnRenderProcessTerminated", std::to_string(TS_PROCESS_CRASHED),
         [&] { m_harness.Engine()->Pipe().Send("Page.crash", Json::Value(), MainSession()); }},
        {"OnBeforeClose", std::to_string(m_browser->GetIdentifier()),
         [&] { m_browser->GetHost()->CloseBrowser(true); }},
    };
    std::vector<std::string> missing;
    for (const Row& row : kRows) {
        row.trigger();
        SCOPED_TRACE(row.callback);
        if (!WaitFor(row.callback, row.expected))
            missing.push_back(std::string(row.callback) + " (heard: " + Heard(row.callback) + ")");
        else
            row.check();
    }
    for (const auto& callback : missing) ADD_FAILURE() << "not delivered: " << callback;
}

TEST_F(BrowserCallbacksTest, RefusedNavigationsCertificatesAndDownloadsLeaveNothingBehind) {
    // A navigation the client cancels never reaches the server, and is no load error.
    Load(m_pages.Url("/page?cancel-me"));
    ASSERT_TRUE(WaitFor("OnBeforeBrowse", "cancel-me"));
    ASSERT_TRUE(m_harness.PumpUntil([&] { return !m_browser->IsLoading(); }));
    EXPECT_EQ(Heard("OnLoadError"), "");

    // An untrusted certificate: refused, nothing of the page is asked for, and the load fails
    // with the certificate's error (no warning page to click through).
    Load(m_untrusted.Url());
    ASSERT_TRUE(WaitFor("OnLoadError", std::to_string(ERR_CERT_AUTHORITY_INVALID)));
    EXPECT_EQ(m_untrusted.Requests(), 0);
    EXPECT_EQ(Heard("OnCertificateError"),
              std::to_string(ERR_CERT_AUTHORITY_INVALID) + " " + m_untrusted.Url() + "\n");

    // A server's challenge: the credentials go to it once, and its second refusal is the page.
    Load(m_pages.Url("/auth"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "401 "));
    EXPECT_EQ(Heard("GetAuthCredentials").find(m_pages.Url("/auth") + " 127.0.0.1:"), 0u)
        << Heard("GetAuthCredentials");
    EXPECT_NE(Heard("GetAuthCredentials").find(" ward basic"), std::string::npos);
    const auto tries = m_pages.AuthTries();
    ASSERT_GE(tries.size(), 2u);
    EXPECT_EQ(tries[0], "");
    EXPECT_EQ(tries[1], "Basic bnVyc2U6d3Jvbmc=");  // nurse:wrong

    // A link to open in a new tab: refused, nothing opens and the page stays; allowed, the
    // tab opens as a popup of the page, which the life-span handler decides on.
    Load(m_pages.Url("/links"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "/links"));
    Click(20, 20, 2);
    ASSERT_TRUE(WaitFor("OnOpenURLFromTab", "tab-refused 4 gesture"));
    Click(20, 120, 8, "middle");
    ASSERT_TRUE(WaitFor("OnOpenURLFromTab", "allow-tab 3 gesture"));
    ASSERT_TRUE(WaitFor("OnBeforePopup", m_pages.Url("/page?allow-tab") + " 3"));
    EXPECT_EQ(Heard("OnBeforePopup").find("tab-refused"), std::string::npos);
    EXPECT_EQ(m_browser->GetMainFrame()->GetURL().ToString(), m_pages.Url("/links"));

    // A download the client continues lands where it said, once; one it refuses nowhere.
    Load(m_pages.Url("/download?name=kept.jpg"));
    ASSERT_TRUE(WaitFor("OnDownloadUpdated", "kept.jpg"));
    Load(m_pages.Url("/download?name=refused.jpg"));
    ASSERT_TRUE(WaitFor("OnBeforeDownload", "refused.jpg"));
    Load(m_pages.Url("/page?done"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "done"));
    std::string bytes;
    ASSERT_TRUE(QXHBase64::Base64Decode(kJpegBase64, bytes));
    EXPECT_EQ(testing_support::ReadFile((m_downloads / "kept.jpg").string()), bytes);
    EXPECT_EQ(m_client->heard.Of("OnDownloadUpdated").size(), 1u) << Heard("OnDownloadUpdated");
    EXPECT_FALSE(fs::exists(m_downloads / "refused.jpg"));
    // The engine's own folder keeps nothing of either.
    EXPECT_TRUE(m_harness.PumpUntil([&] {
        return fs::is_empty(chromium_engine::DownloadFolder({}));
    })) << chromium_engine::DownloadFolder({});
}

TEST_F(BrowserCallbacksTest, ScriptForAFramesNewDocumentRunsOnceItsContextIsThere) {
    // The client's script at each load start reaches a frame of the page's own process too,
    // whose document's context Chromium reports only after the document itself.
    Load(m_pages.Url("/framing-same"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "/framing-same"));
    EXPECT_TRUE(m_harness.PumpUntil([&] {
        return Eval("frames[0] && frames[0].wmLoadStarts").asInt() == 1;
    })) << Eval("frames[0] && String(frames[0].wmLoadStarts)");
    EXPECT_EQ(Eval("window.wmLoadStarts").asInt(), 1);
    EXPECT_EQ(Eval("frames[0].location.search").asString(), "?inner");
}

TEST_F(BrowserCallbacksTest, AFramesChallengeThatChromiumPassesOverIsTheClientsToo) {
    // The client gives wrong credentials, then cancels: they reach the server once, with the
    // frame's own request for the page again, and the server's second refusal is the frame.
    Load(m_pages.Url("/framing-auth"));
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        return m_client->heard.Of("GetAuthCredentials").size() == 2;
    })) << Heard("GetAuthCredentials")
        << m_pages.AuthTries().size();
    ASSERT_TRUE(m_harness.PumpUntil([&] { return !Session("/auth").empty(); }));
    const std::string port = std::to_string(m_pages.Port());
    const std::string asked =
        "http://localhost:" + port + "/auth localhost:" + port + " ward basic\n";
    EXPECT_EQ(Heard("GetAuthCredentials"), asked + asked);
    EXPECT_EQ(m_pages.AuthTries(), (std::vector<std::string>{"", "Basic bnVyc2U6d3Jvbmc="}));
}

TEST_F(BrowserCallbacksTest, CredentialsGivenAfterTheContextForgotThemAreNeitherKeptNorSent) {
    // The prompt is still open when the request context forgets every credential (a sign-out):
    // the answer that comes later is the next user's to give, so the frame shows the refusal.
    m_client->holdChallenges = true;
    Load(m_pages.Url("/framing-auth"));
    CefRefPtr<CefAuthCallback> prompt;
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        std::lock_guard<std::mutex> lock(m_client->heard.mutex);
        return (prompt = m_client->held) != nullptr;
    }));
    m_browser->GetHost()->GetRequestContext()->ClearHttpAuthCredentials(nullptr);
    prompt->Continue("nurse", "late");
    const auto shown = [&] {
        Json::Value params, result;
        params["expression"] = "document.body ? document.body.textContent : ''";
        params["returnByValue"] = true;
        m_harness.Engine()->Pipe().Call("Runtime.evaluate", params, Session("/auth"), &result);
        return result["result"]["value"].asString();
    };
    EXPECT_TRUE(m_harness.PumpUntil([&] { return shown() == "denied"; })) << shown();
    EXPECT_EQ(m_pages.AuthTries(), std::vector<std::string>{""});
}

}  // namespace
