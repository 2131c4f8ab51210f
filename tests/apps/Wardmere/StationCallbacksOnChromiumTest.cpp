// The station's browser policies as the real program meets them on headless Chromium: a snapshot
// the page saves as a download, a server that asks for credentials (and a person who cancels the
// prompt), an identity provider that cannot be reached or whose certificate no one trusts, and
// the popups of a healthcare application (provisioned for the user by the sample registrar)
// shown in the front end's frame; the station's own page opening popups that load nothing from
// the network, saving files under names already taken or over the size bound, and a person
// clicking a mailto: link.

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

namespace {

constexpr char kJpegBase64[] = "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAEBAQ==";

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

// Two healthcare applications, each on a loopback address of its own (the station tells
// applications apart by host): "Chart", a plain page, and "Records", whose start page answers
// 401 Basic and whose patient page is a plain page.
class ApplicationServers {
public:
    ApplicationServers() {
        m_chart.Get("/chart", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><title>Chart</title>ward chart", "text/html");
        });
        m_records.Get("/records", [this](const httplib::Request&, httplib::Response& res) {
            ++m_challenges;
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"records\"");
            res.set_content("<!doctype html>denied", "text/html");
        });
        m_records.Get("/records/patient", [this](const httplib::Request&, httplib::Response& res) {
            ++m_patientPages;
            res.set_content("<!doctype html><title>Patient</title>patient", "text/html");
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
    std::string RecordsUrl() const {
        return "http://127.0.0.3:" + std::to_string(m_recordsPort) + "/records";
    }
    std::string RecordsPort() const { return std::to_string(m_recordsPort); }
    int Challenges() const { return m_challenges; }
    int PatientPages() const { return m_patientPages; }

private:
    httplib::Server m_chart, m_records;
    int m_chartPort = 0, m_recordsPort = 0;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_challenges{0}, m_patientPages{0};
};

}  // namespace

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
    void ProvisionApplications(const std::string& autoOpen) {
        registrar = std::make_unique<sample_fleet::Registrar>(root / "sip.sock",
                                                              sample_fleet::SampleRobots());
        ASSERT_TRUE(registrar->Listening());
        Json::Value settings;
        settings["displayName"] = "Dr Bob";
        for (const auto& [name, url] : {std::pair{"Records", applications.RecordsUrl()},
                                        std::pair{"Chart", applications.ChartUrl()}}) {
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
    // Once the station's credentials prompt has been asked about the host and port, presses its
    // Cancel: the prompt is a window of the station, pressed through its window socket as any
    // program of the user could press it. The prompt, or null when none came.
    HWND CancelCredentialsPrompt(const std::string& host, const std::string& port) {
        EXPECT_TRUE(station_process::WaitForLog(root, "host=" + host + ", port=" + port)) << Log();
        HWND prompt = nullptr;
        if (!testing_support::WaitUntil(
                [&] { return (prompt = FindWindowA("AfxDialog", "Sign In")) != nullptr; }, 20s,
                testing_support::Sleep, 50ms)) {
            ADD_FAILURE() << "no credentials prompt\n" << Log();
            return nullptr;
        }
        EXPECT_TRUE(PostMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0));
        return prompt;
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

TEST_F(StationCallbacksOnChromium,
       ASnapshotIsSavedOnceAndARefusingProviderEndsOnTheConnectingErrorPage) {
    const std::string refused = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/authorize";
    Prepare(refused);
    auto station = StartStation();

    // The provider refuses the connection: the load fails with its code, and the station shows
    // its connecting-error page, well within its time-out.
    const auto signingIn =
        observer.WaitFor([](const FrontEndReport& r) { return r.kind == "signingIn"; });
    ASSERT_TRUE(signingIn) << observer.Text() << Log();
    const auto errorPage = ConnectingErrorPage();
    ASSERT_TRUE(errorPage) << observer.Text() << Log();
    EXPECT_NE(errorPage->value.asString().find("error=unable_to_connect_to_vuradi_network"),
              std::string::npos)
        << errorPage->value;
    EXPECT_LT(errorPage->at - signingIn->at, std::chrono::seconds(30));
    EXPECT_TRUE(station_process::WaitForLog(root, "failed to load: ConnectionRefused (-102)"))
        << Log();
    EXPECT_TRUE(station_process::WaitForLog(
        root, "IdpPageLoaded: Aborting attempt to load IdP Page. Showing connecting error page"))
        << Log();
    EXPECT_TRUE(observer.WaitFor([](const FrontEndReport& r) {
        return r.kind == "event" && r.value["path"].asString() == "/segment/track" &&
               r.value["value"]["properties"]["failPoint"].asString() == "QXH IdP";
    })) << observer.Text();

    // The snapshot lands in the media folder once, and joins the media files once.
    ASSERT_TRUE(station_process::WaitForLog(root, "Snapshot Snapshot-ward.jpg saved")) << Log();
    std::string bytes;
    ASSERT_TRUE(QXHBase64::Base64Decode(kJpegBase64, bytes));
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(root / "media")) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].filename(), "Snapshot-ward.jpg");
    EXPECT_EQ(testing_support::ReadFile(saved[0]), bytes);

    CloseWithAshcombe(*station);
    EXPECT_EQ(station_process::CountOf(Log(), "added to the media files"), 1) << Log();
}

TEST_F(StationCallbacksOnChromium, AnUntrustedProviderIsRefusedBeforeAnythingOfItRenders) {
    Prepare(peers.UntrustedUrl());
    auto station = StartStation();
    const auto signingIn =
        observer.WaitFor([](const FrontEndReport& r) { return r.kind == "signingIn"; });
    ASSERT_TRUE(signingIn) << observer.Text() << Log();
    // The station's handler is asked and refuses; no request of the page gets through, so there
    // is nothing to click past, and the station shows its connecting-error page in time.
    EXPECT_TRUE(station_process::WaitForLog(
        root, "Certificate error refused by the client: ERR_CERT_AUTHORITY_INVALID"))
        << Log();
    const auto errorPage = ConnectingErrorPage();
    ASSERT_TRUE(errorPage) << observer.Text() << Log();
    EXPECT_LT(errorPage->at - signingIn->at, std::chrono::seconds(30));
    EXPECT_EQ(peers.SecureRequests(), 0);
    CloseWithAshcombe(*station);
}

TEST_F(StationCallbacksOnChromium,
       AServersChallengeReachesTheStationsCredentialsPromptAndCancelHolds) {
    // A page answering 401 Basic, in a browser of the station (here the provider's window):
    // Chromium leaves the challenge to the station, whose prompt is asked with the host.
    Prepare(peers.AppUrl());
    auto station = StartStation();
    const HWND prompt = CancelCredentialsPrompt("127.0.0.1", peers.AppPort());
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(station_process::WaitForLog(root, "doModalResult=2")) << Log();
    // Cancelled: the server's refusal is the page, and no credentials ever went to it.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return !IsWindow(prompt); }, 20s,
                                           testing_support::Sleep, 50ms));
    EXPECT_EQ(peers.Challenges(), 1);
    CloseWithAshcombe(*station);
}

TEST_F(StationCallbacksOnChromium, AFramedApplicationsChallengeIsAskedOnceThenShownAsAFailure) {
    // Records answers 401 Basic in the page's frame: the station's prompt is asked with its
    // host; once cancelled, the refusal the frame then shows is the application's load failure.
    ProvisionApplications("Records");
    auto station = StartStation();
    ASSERT_TRUE(ShowsApplication(1)) << observer.Text() << Log();
    ASSERT_TRUE(CancelCredentialsPrompt("127.0.0.3", applications.RecordsPort()));
    const auto failure = Event("/healthcareApplication/show-load-failure");
    ASSERT_TRUE(failure) << observer.Text() << Log();
    Json::Value expected;
    expected["index"] = 1;
    expected["url"] = applications.RecordsUrl();
    EXPECT_EQ(failure->value["value"], expected);
    EXPECT_EQ(applications.Challenges(), 1);
    CloseWithAshcombe(*station);
}

TEST_F(StationCallbacksOnChromium, AFramedApplicationsPopupsGoWhereTheirAddressBelongs) {
    ProvisionApplications("Chart");
    auto station = StartStation();
    ASSERT_TRUE(ShowsApplication(0)) << observer.Text() << Log();
    // The registrar's applications reached the page after the sign-in, listed by name.
    const auto listed = observer.WaitFor(
        [](const FrontEndReport& r) { return r.kind == "applications" && r.value.size() == 2; });
    ASSERT_TRUE(listed) << observer.Text();
    std::vector<std::string> registered;
    for (const auto& value : listed->value) registered.push_back(value.asString());
    EXPECT_EQ(registered, (std::vector<std::string>{"Chart " + applications.ChartUrl(),
                                                    "Records " + applications.RecordsUrl()}));
    const std::string chart = Target("iframe", applications.ChartUrl());
    ASSERT_FALSE(chart.empty()) << Log();

    // An image viewer's address leaves the station for the desktop's browser.
    const std::string viewer = "http://imageviewer.sample.invalid/study?id=7";
    ClickRun(chart, "window.open('" + viewer + "')");
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
            return testing_support::ReadFile(root / "opened.txt").find('\n') != std::string::npos;
        },
        20s, testing_support::Sleep, 20ms))
        << Log();
    EXPECT_EQ(testing_support::ReadFile(root / "opened.txt"), viewer + "\n");

    // An address of no application opens as a further browser of the station.
    const std::string elsewhere = observer.Origin() + "/other.html";
    ClickRun(chart, "window.open('" + elsewhere + "')");
    EXPECT_FALSE(Target("page", elsewhere).empty()) << Log();

    // An address of another application opens no window: the page is told to show it in
    // that application, which it does.
    const std::string patient =
        applications.RecordsUrl().substr(0, applications.RecordsUrl().rfind('/')) +
        "/records/patient?id=7";
    // The chart's frame may be gone (the page shows the other application) before its script
    // returns: the click is not checked.
    Json::Value click;
    click["expression"] = "window.open('" + patient + "')";
    click["userGesture"] = true;
    devtools_port::Call(devtoolsPort, chart, "Runtime.evaluate", click);
    const auto moved = Event("/healthcareApplication/openApplicationNewUrl");
    ASSERT_TRUE(moved) << observer.Text() << Log();
    Json::Value expected;
    expected["index"] = 1;
    expected["url"] = patient;
    EXPECT_EQ(moved->value["value"], expected);
    EXPECT_TRUE(station_process::WaitForLog(root, "Popup refused by the client: http://127.0.0.3"))
        << Log();
    // The application's frame asked for the page once; the refused popup never did.
    EXPECT_FALSE(Target("iframe", patient).empty()) << Log();
    EXPECT_EQ(applications.PatientPages(), 1);

    CloseWithAshcombe(*station);
    // Only the image viewer went to the desktop.
    EXPECT_EQ(testing_support::ReadFile(root / "opened.txt"), viewer + "\n");
}

TEST_F(StationCallbacksOnChromium, EveryPopupIsDecidedWhenChromiumOpensItAndAtMostEightStayOpen) {
    std::string page;
    auto station = StartOnTheSignInPage(page);
    ASSERT_FALSE(page.empty()) << observer.Text() << Log();
    const auto keptWith = [&](const std::string& address) {
        return testing_support::WaitUntil(
            [&] {
                std::istringstream lines(Log());
                for (std::string line; std::getline(lines, line);)
                    if (line.find("Popup kept as browser ") != std::string::npos &&
                        line.find(": " + address) != std::string::npos)
                        return true;
                return false;
            },
            20s, testing_support::Sleep, 20ms);
    };
    // Popups that load nothing from the network, each put to the station's handler as Chromium
    // opens it (the handler keeps them), the written one showing what its opener wrote.
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"var w = window.open(''); w.document.write('<title>written</title>'); w.document.close()",
         "about:blank"},
        {"window.open('javascript:document.title = \"scripted\"')", "javascript:"},
        {"window.open('data:text/html,<title>data</title>')", "data:text/html"},
        {"window.open(URL.createObjectURL(new Blob(['<title>blob</title>'], {type: 'text/html'})))",
         "blob:" + AppOrigin()},
    };
    for (const auto& [script, address] : kinds) {
        ClickRun(page, script);
        EXPECT_TRUE(keptWith(address)) << address << "\n" << Log();
    }
    EXPECT_FALSE(Target("page", "about:blank").empty());
    // 40 asked in all: 8 stay open, the others are refused by the station's limit and closed.
    for (int i = static_cast<int>(kinds.size()); i < 40; ++i)
        ClickRun(page, "var w = window.open(''); if (w) w.document.write('<title>extra</title>')");
    EXPECT_EQ(station_process::CountOf(Log(), "Popup kept as browser "), 8) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "Popup refused: 8 popups are open already"), 32)
        << Log();
    const auto titled = [&](const std::string& title) {
        int count = 0;
        for (const auto& target : devtools_port::Targets(devtoolsPort))
            count += target["type"].asString() == "page" && target["title"].asString() == title;
        return count;
    };
    EXPECT_TRUE(testing_support::WaitUntil([&] { return titled("extra") == 4; }, 20s,
                                           testing_support::Sleep, 50ms))
        << titled("extra");
    EXPECT_EQ(titled("written"), 1);
    CloseWithAshcombe(*station);
}

TEST_F(StationCallbacksOnChromium, DownloadsNeverReplaceAFileAndOneOverTheBoundLeavesNothing) {
    const fs::path documents = root / "Documents";
    fs::create_directories(documents);
    std::ofstream(documents / "report.txt") << "the ward's own report";
    std::string page;
    auto station = StartOnTheSignInPage(page);
    ASSERT_FALSE(page.empty()) << observer.Text() << Log();
    // A page saves two files named like the report already there.
    const auto save = [&](const std::string& name, const std::string& bytes) {
        ClickRun(page, "var a = document.createElement('a'); a.download = '" + name +
                           "'; a.href = URL.createObjectURL(new Blob([" + bytes +
                           "])); document.body.appendChild(a); a.click()");
    };
    save("report.txt", "'first'");
    ASSERT_TRUE(testing_support::WaitUntil([&] { return fs::exists(documents / "report (1).txt"); },
                                           20s, testing_support::Sleep, 20ms))
        << Log();
    save("report.txt", "'second'");
    ASSERT_TRUE(testing_support::WaitUntil([&] { return fs::exists(documents / "report (2).txt"); },
                                           20s, testing_support::Sleep, 20ms))
        << Log();
    EXPECT_EQ(testing_support::ReadFile(documents / "report.txt"), "the ward's own report");
    EXPECT_EQ(testing_support::ReadFile(documents / "report (1).txt"), "first");
    EXPECT_EQ(testing_support::ReadFile(documents / "report (2).txt"), "second");

    // A page's blob one byte over the bound: refused, and nothing of it stays on disk.
    save("large.bin",
         "new Uint8Array(" + std::to_string(chromium_engine::kMaxDownloadBytes + 1) + ")");
    EXPECT_TRUE(station_process::WaitForLog(root, "Download refused: larger than 100 MiB"))
        << Log();
    fs::path engineFolder;  // where Chromium writes downloads, beside its profile
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == "chromium-downloads") engineFolder = entry.path();
    ASSERT_FALSE(engineFolder.empty());
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return !fs::exists(documents / "large.bin") && fs::is_empty(engineFolder); }, 20s,
        testing_support::Sleep, 50ms))
        << engineFolder;
    CloseWithAshcombe(*station);
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 3);
}

TEST_F(StationCallbacksOnChromium, AMailtoLinkAPersonClicksGoesToTheMailProgramOnce) {
    std::string page;
    auto station = StartOnTheSignInPage(page);
    ASSERT_FALSE(page.empty()) << observer.Text() << Log();
    // A link over the page's corner; clicked by the page's script alone, it goes nowhere.
    Json::Value scripted;
    scripted["expression"] =
        "var a = document.createElement('a'); a.id = 'mail'; a.textContent = 'mail';"
        "a.href = 'mailto:ward@example.org?subject=Round&attach=/etc/passwd';"
        "a.style.cssText = 'position:fixed;left:0;top:0;width:80px;height:80px;"
        "z-index:2147483647;background:#fff'; document.body.appendChild(a); a.click(); true";
    devtools_port::Call(devtoolsPort, page, "Runtime.evaluate", scripted);
    // A person's click: the station hands the address to the desktop's opener, without the
    // field that would attach a file, and Chromium hands it to nobody else.
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        Json::Value mouse;
        mouse["type"] = type;
        mouse["x"] = 20;
        mouse["y"] = 20;
        mouse["button"] = "left";
        mouse["clickCount"] = 1;
        devtools_port::Call(devtoolsPort, page, "Input.dispatchMouseEvent", mouse);
    }
    EXPECT_TRUE(station_process::WaitForLog(root, "Handing mailto:ward@example.org to the mail"))
        << Log();
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
            return testing_support::ReadFile(root / "opened.txt").find('\n') != std::string::npos;
        },
        20s, testing_support::Sleep, 20ms))
        << Log();
    CloseWithAshcombe(*station);
    EXPECT_EQ(testing_support::ReadFile(root / "opened.txt"),
              "mailto:ward@example.org?subject=Round\n");
    EXPECT_EQ(station_process::CountOf(Log(), "Handing mailto:"), 1) << Log();
}

}  // namespace station_chromium
