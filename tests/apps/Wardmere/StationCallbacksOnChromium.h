#pragma once
// The fixture of the station's browser-policy checks on headless Chromium: loopback peers (a
// server that answers 401 Basic, an identity provider whose certificate no one trusts), two
// healthcare applications on loopback addresses of their own, the sample registrar that
// provisions them, and ways to drive the pages and the station's credentials prompt.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <sstream>

#include "Anvelle/QXHBase64.h"
#include "chromium/BrowserCallbacks.h"
#include "tests/apps/Wardmere/StationOnChromium.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/DevToolsPort.h"
#include "tests/support/FileText.h"
#include "tests/support/SampleFleet.h"
#include "win32/Constants.h"
#include "win32/Window.h"

namespace station_chromium {

inline constexpr char kJpegBase64[] = "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAEBAQ==";

using testing_support::ClosedPort;

// A loopback server: a healthcare application that answers 401 Basic, and over HTTPS with a
// certificate no one trusts, a provider's login page; each counts what reached it.
class LoopbackPeers {
public:
    LoopbackPeers() : m_secure(m_untrusted.Cert(), m_untrusted.Key()) {
        m_plain.Get("/app", [this](const httplib::Request&, httplib::Response& res) {
            ++m_challenges;
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"ward\"");
            res.set_content("<!doctype html>denied", "text/html");
        });
        m_secure.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++m_secureRequests;
            res.set_content("<!doctype html>provider login", "text/html");
        });
        m_plainPort = m_plain.bind_to_any_port("127.0.0.1");
        m_securePort = m_secure.bind_to_any_port("127.0.0.1");
        m_threads.emplace_back([this] { m_plain.listen_after_bind(); });
        m_threads.emplace_back([this] { m_secure.listen_after_bind(); });
        while (!m_plain.is_running() || !m_secure.is_running()) std::this_thread::yield();
    }
    ~LoopbackPeers() {
        m_plain.stop();
        m_secure.stop();
        for (auto& thread : m_threads) thread.join();
    }
    std::string AppUrl() const {
        return "http://127.0.0.1:" + std::to_string(m_plainPort) + "/app";
    }
    std::string UntrustedUrl() const {
        return "https://127.0.0.1:" + std::to_string(m_securePort) + "/authorize";
    }
    std::string AppPort() const { return std::to_string(m_plainPort); }
    int Challenges() const { return m_challenges; }
    int SecureRequests() const { return m_secureRequests; }

private:
    loopback::Certificate m_untrusted;
    httplib::Server m_plain;
    httplib::SSLServer m_secure;
    int m_plainPort = 0, m_securePort = 0;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_challenges{0}, m_secureRequests{0};
};

// A request that reached an application: its method, target (path and query) and
// Authorization header ("" for none).
struct Reached {
    std::string method, target, authorization;
};

// The credentials Records takes ("nurse", "right"), as its Authorization header carries them.
inline constexpr char kRecordsAuthorization[] = "Basic bnVyc2U6cmlnaHQ=";

// Two healthcare applications, each on a loopback address of its own (the station tells
// applications apart by host): "Chart", a plain page with a resource and a form target that
// answer 401 Basic, and "Records", whose start page and data answer 401 Basic until they get
// Records' credentials (to any origin: CORS from *) and whose patient page is a plain page.
// Each keeps what reached it.
class ApplicationServers {
public:
    ApplicationServers() {
        const auto challenge = [](httplib::Response& res, const char* realm) {
            res.status = 401;
            res.set_header("WWW-Authenticate", std::string("Basic realm=\"") + realm + "\"");
            res.set_content("<!doctype html>denied", "text/html");
        };
        m_chart.Get("/chart", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><title>Chart</title>ward chart", "text/html");
        });
        m_chart.Get("/chart/secret", [challenge](const httplib::Request&, httplib::Response& res) {
            challenge(res, "chart");
        });
        m_chart.Post("/chart/form", [challenge](const httplib::Request&, httplib::Response& res) {
            challenge(res, "chart");
        });
        m_chart.Get("/chart/form", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html>the form's address asked for", "text/html");
        });
        m_records.Get(
            "/records", [this, challenge](const httplib::Request& req, httplib::Response& res) {
                if (req.get_header_value("Authorization") == kRecordsAuthorization) {
                    res.set_content("<!doctype html><title>Records</title>records", "text/html");
                    return;
                }
                ++m_challenges;
                challenge(res, "records");
            });
        m_records.Get("/records/data",
                      [challenge](const httplib::Request& req, httplib::Response& res) {
                          if (req.get_header_value("Authorization") == kRecordsAuthorization)
                              res.set_content("the patient's data", "text/plain");
                          else
                              challenge(res, "records");
                      });
        m_records.Get("/records/patient", [this](const httplib::Request&, httplib::Response& res) {
            ++m_patientPages;
            res.set_content("<!doctype html><title>Patient</title>patient", "text/html");
        });
        m_records.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
        for (auto* server : {&m_chart, &m_records})
            server->set_logger([this](const httplib::Request& req, const httplib::Response&) {
                std::lock_guard lock(m_mutex);
                m_reached.push_back(
                    {req.method, req.target, req.get_header_value("Authorization")});
            });
        m_chartPort = m_chart.bind_to_any_port("127.0.0.2");
        m_recordsPort = m_records.bind_to_any_port("127.0.0.3");
        m_threads.emplace_back([this] { m_chart.listen_after_bind(); });
        m_threads.emplace_back([this] { m_records.listen_after_bind(); });
        while (!m_chart.is_running() || !m_records.is_running()) std::this_thread::yield();
    }
    ~ApplicationServers() {
        m_chart.stop();
        m_records.stop();
        for (auto& thread : m_threads) thread.join();
    }
    std::string ChartUrl() const {
        return "http://127.0.0.2:" + std::to_string(m_chartPort) + "/chart";
    }
    std::string ChartPort() const { return std::to_string(m_chartPort); }
    std::string RecordsUrl() const {
        return "http://127.0.0.3:" + std::to_string(m_recordsPort) + "/records";
    }
    std::string RecordsPort() const { return std::to_string(m_recordsPort); }
    int Challenges() const { return m_challenges; }
    int PatientPages() const { return m_patientPages; }
    // What reached either application with a target that starts so, oldest first.
    std::vector<Reached> ReachedAt(const std::string& targetPrefix) const {
        std::lock_guard lock(m_mutex);
        std::vector<Reached> found;
        for (const auto& request : m_reached)
            if (request.target.rfind(targetPrefix, 0) == 0) found.push_back(request);
        return found;
    }

private:
    httplib::Server m_chart, m_records;
    int m_chartPort = 0, m_recordsPort = 0;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_challenges{0}, m_patientPages{0};
    mutable std::mutex m_mutex;
    std::vector<Reached> m_reached;
};

class StationCallbacksOnChromium : public StationOnChromium {
protected:
    // The identity provider's page is this address; the first station page to ask also saves a
    // snapshot as a download; both pages report when their address changes within the
    // document.
    void Prepare(const std::string& providerUrl) {
        ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "EngineeringOnly",
                                         "IdpAuthorizationRequestUrl", providerUrl));
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
            << "window.stationObserver = '" << observer.Origin() << "';\n"
            << "window.stationAutoSignIn = true;\n"
            << R"((function () {
  var o = window.stationObserver;
  function report(kind, value) {
    fetch(o + '/report/' + kind, {method: 'POST', mode: 'no-cors',
      body: JSON.stringify({instance: 'test', origin: location.origin, value: value})});
  }
  window.addEventListener('hashchange', function () { report('address', location.href); });
  function whenReady(action) {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', action);
    else action();
  }
  fetch(o + '/step/callbacks').then(function (r) { return r.text(); }).then(function (t) {
    if (t !== 'go') return;
    whenReady(function () {
      var a = document.createElement('a');
      a.download = 'Snapshot-ward.jpg';
      a.href = 'data:image/jpeg;base64,)"
            << kJpegBase64 << R"(';
      document.body.appendChild(a);
      a.click();
    });
  });
})();
)";
    }
    // The main page's address once the station has sent it to its connecting-error page.
    std::optional<FrontEndReport> ConnectingErrorPage() {
        return observer.WaitFor([](const FrontEndReport& r) {
            return r.kind == "address" &&
                   r.value.asString().find("connectingerror") != std::string::npos;
        });
    }

    // The sample registrar provisions the user's applications (Records before Chart: the
    // station lists them by name); the front end signs in and opens the named one in its frame.
    // The test can reach the pages over a DevTools port of its own, and the desktop's opener is
    // a script that records what it is given.
    void ProvisionApplications(
        const std::string& autoOpen,
        const std::vector<std::pair<std::string, std::string>>& others = {}) {
        registrar = std::make_unique<sample_fleet::Registrar>(root / "sip.sock",
                                                              sample_fleet::SampleRobots());
        ASSERT_TRUE(registrar->Listening());
        Json::Value settings;
        settings["displayName"] = "Dr Bob";
        std::vector<std::pair<std::string, std::string>> named = {
            {"Records", applications.RecordsUrl()}, {"Chart", applications.ChartUrl()}};
        named.insert(named.end(), others.begin(), others.end());
        for (const auto& [name, url] : named) {
            Json::Value application;
            application["name"] = name;
            application["url"] = url;
            settings["vuradicareApplications"].append(application);
        }
        registrar->SetUserSettings(settings);
        environment.emplace_back("WARDMERE_SIP_REGISTRAR", registrar->Socket().string());
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
            << "window.stationObserver = '" << observer.Origin()
            << "';\nwindow.stationAutoSignIn = true;\nwindow.stationAutoApplication = '" << autoOpen
            << "';\n";
        RecordTheDesktopOpenerAndOpenADevToolsPort();
    }
    void TearDown() override {
        registrar.reset();
        StationOnChromium::TearDown();
    }
    // Once the station's credentials prompt has been asked about the host and port (the nth
    // time), answers it: with the user name and password and its Sign In button, or without
    // them with its Cancel. The prompt is a window of the station, filled and pressed through
    // its window socket as any program of the user could. The prompt, or null when none came.
    HWND AnswerCredentialsPrompt(const std::string& host, const std::string& port,
                                 const std::string& user, const std::string& password,
                                 int nth = 1) {
        EXPECT_TRUE(station_process::WaitForLog(root, "host=" + host + ", port=" + port, nth))
            << Log();
        HWND prompt = nullptr;
        if (!testing_support::WaitUntil(
                [&] { return (prompt = FindWindowA("AfxDialog", "Sign In")) != nullptr; }, 20s,
                testing_support::Sleep, 50ms)) {
            ADD_FAILURE() << "no credentials prompt\n" << Log();
            return nullptr;
        }
        if (user.empty()) {
            EXPECT_TRUE(PostMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0));
            return prompt;
        }
        // The prompt's window can be found a moment before its fields are made (a loaded
        // machine): filled once both take their text, within the bound.
        const auto filled = [&] {
            for (const auto& [id, text] : {std::pair{1787, user}, std::pair{1788, password}}) {
                const HWND field = GetDlgItem(prompt, id);
                if (!field ||
                    !SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(testing_support::WaitUntil(filled, 20s, testing_support::Sleep, 50ms))
            << "the prompt's fields took no text";
        EXPECT_TRUE(PostMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0));
        return prompt;
    }
    HWND CancelCredentialsPrompt(const std::string& host, const std::string& port, int nth = 1) {
        return AnswerCredentialsPrompt(host, port, {}, {}, nth);
    }
    // Whether the page came to show the application of that index in its frame (bounded wait).
    bool ShowsApplication(int index) {
        return observer
            .WaitFor([index](const FrontEndReport& r) {
                return r.kind == "application" && r.value["index"] == index;
            })
            .has_value();
    }
    std::optional<FrontEndReport> Event(const std::string& path) {
        return observer.WaitFor(
            [&](const FrontEndReport& r) { return r.kind == "event" && r.value["path"] == path; });
    }
    // The DevTools target of the given type whose address starts with the prefix (bounded
    // wait); empty when none came.
    std::string Target(const std::string& type, const std::string& prefix,
                       std::chrono::seconds bound = 30s) {
        std::string id;
        testing_support::WaitUntil(
            [&] {
                const int port = devtools_port::FindPort(root);
                if (port) devtoolsPort = port;
                for (const auto& target : devtools_port::Targets(devtoolsPort))
                    if (target["type"].asString() == type &&
                        target["url"].asString().rfind(prefix, 0) == 0)
                        id = target["id"].asString();
                return !id.empty();
            },
            bound, testing_support::Sleep, 100ms);
        return id;
    }
    // The main page's target, once it shows more than the sign-in (the sign-in window's header
    // is a page of the same address); empty when none came.
    std::string MainPage() {
        std::string id;
        testing_support::WaitUntil(
            [&] {
                const int port = devtools_port::FindPort(root);
                if (port) devtoolsPort = port;
                for (const auto& target : devtools_port::Targets(devtoolsPort)) {
                    const std::string url = target["url"].asString();
                    if (target["type"].asString() == "page" &&
                        url.rfind(AppOrigin() + "/index.html#", 0) == 0 &&
                        url.find("signinIdp") == std::string::npos)
                        id = target["id"].asString();
                }
                return !id.empty();
            },
            30s, testing_support::Sleep, 100ms);
        return id;
    }
    // Signs out through the page, as the web application does; once the station has forgotten
    // the credentials the browsers held and the page shows the signed-out state, signs in again.
    void SignOutAndInAgain() {
        const std::string page = MainPage();
        ASSERT_FALSE(page.empty()) << Log();
        const auto signingOut = std::chrono::steady_clock::now();
        ClickRun(page, "QXH_onSignout()");
        ASSERT_TRUE(station_process::WaitForLog(root, "HTTP Auth Credentials Cleared.")) << Log();
        // Logged only once Chromium has forgotten them.
        const std::string log = Log();
        EXPECT_LT(log.find("HTTP credentials forgotten: Chromium's for 1 origin(s)"),
                  log.find("HTTP Auth Credentials Cleared."))
            << log;
        ASSERT_TRUE(observer.WaitFor([&](const FrontEndReport& r) {
            return r.kind == "shows" && r.value["text"] == "Signed out" && r.at > signingOut;
        })) << observer.Text();
        ClickRun(page, "QXH_showBrowser(2, true)");
    }
    // The value of the script in the target, once a promise it gives has settled (null when
    // the target did not answer).
    Json::Value Evaluate(const std::string& target, const std::string& script) {
        Json::Value params;
        params["expression"] = script;
        params["returnByValue"] = true;
        params["awaitPromise"] = true;
        return devtools_port::Call(devtoolsPort, target, "Runtime.evaluate",
                                   params)["result"]["value"];
    }
    // Runs the script in the target as a person's click would (a page may open a window only
    // then).
    void ClickRun(const std::string& target, const std::string& script) {
        Json::Value params;
        params["expression"] = script + "; true";
        params["returnByValue"] = true;
        params["userGesture"] = true;
        EXPECT_TRUE(
            devtools_port::Call(devtoolsPort, target, "Runtime.evaluate", params)["result"]["value"]
                .asBool())
            << script;
    }

    // The station left on its sign-in page (nobody signs in), with the DevTools target of that
    // page once it has loaded (empty when it did not).
    std::unique_ptr<station_process::RunningStation> StartOnTheSignInPage(std::string& page) {
        RecordTheDesktopOpenerAndOpenADevToolsPort();
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
            << "window.stationObserver = '" << observer.Origin() << "';\n";
        auto station = StartStation();
        if (observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }))
            page = Target("page", AppOrigin() + "/index.html");
        return station;
    }

    LoopbackPeers peers;
    ApplicationServers applications;
    std::unique_ptr<sample_fleet::Registrar> registrar;
    int devtoolsPort = 0;
};

}  // namespace station_chromium
