// The station's browser policies as the real program meets them on headless Chromium: a snapshot
// the page saves as a download, a server that asks for credentials (and a person who cancels the
// prompt), an identity provider that cannot be reached, whose certificate no one trusts or whose
// server asks for a client certificate, and the popups of a healthcare application (provisioned
// for the user by the sample registrar) shown in the front end's frame, and closed with the
// sign-out; the station's own page opening popups that load nothing from the network, and a
// person clicking a mailto: link.

#include <openssl/pkcs12.h>
#include <sys/eventfd.h>

#include <set>
#include <vector>

#include "tests/apps/Wardmere/StationCallbacksOnChromium.h"
#include "tests/support/InputEvents.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XWindows.h"

namespace station_chromium {

namespace {

// The NSS tools that make a user's certificate store (Debian's libnss3-tools).
bool HaveNssTools() {
    return ::access("/usr/bin/certutil", X_OK) == 0 && ::access("/usr/bin/pk12util", X_OK) == 0;
}

// A client certificate with its key in an NSS certificate store made at the folder, as a user's
// own store (~/.pki/nssdb) holds one; false when that could not be done.
bool StoreClientCertificate(const fs::path& store) {
    fs::create_directories(store);
    const loopback::Certificate client("Nurse", "DNS:nurse.invalid");
    PKCS12* bundle =
        PKCS12_create("", "nurse", client.Key(), client.Cert(), nullptr, 0, 0, 0, 0, 0);
    const fs::path file = store.parent_path() / "nurse.p12";
    FILE* out = std::fopen(file.c_str(), "wb");
    const bool written = bundle && out && i2d_PKCS12_fp(out, bundle) == 1;
    if (out) std::fclose(out);
    PKCS12_free(bundle);
    // The test's own temporary paths, quoted: no outside text reaches the shell.
    const std::string db = " -d 'sql:" + store.string() + "'";
    return written &&
           std::system(("certutil -N --empty-password" + db + " >/dev/null").c_str()) == 0 &&
           std::system(
               ("pk12util -W '' -i '" + file.string() + "'" + db + " >/dev/null").c_str()) == 0;
}

// Pages on servers of their own (loopback HTTPS, this run's certificate) that ask for a client
// certificate; each leads on to the next a second later. Each counts what reached it.
class CertificateAskingPages {
public:
    CertificateAskingPages(const loopback::Certificate& certificate, int count)
        : m_served(static_cast<size_t>(count)) {
        for (int i = 0; i < count; ++i) {
            auto server =
                std::make_unique<httplib::SSLServer>(certificate.Cert(), certificate.Key());
            SSL_CTX_set_verify(server->ssl_context(), SSL_VERIFY_PEER,
                               [](int, X509_STORE_CTX*) { return 1; });
            m_ports.push_back(server->bind_to_any_port("127.0.0.1"));
            m_servers.push_back(std::move(server));
        }
        for (size_t i = 0; i < m_servers.size(); ++i) {
            m_servers[i]->Get(
                "/authorize", [this, i](const httplib::Request& req, httplib::Response& res) {
                    if (X509* offered = SSL_get1_peer_certificate(req.ssl)) {
                        ++m_withCertificate;
                        X509_free(offered);
                    }
                    ++m_served[i];
                    const std::string next =
                        i + 1 < m_servers.size()
                            ? "<meta http-equiv=\"refresh\" content=\"1;url=" + Url(i + 1) + "\">"
                            : "";
                    res.set_content("<!doctype html>" + next + "provider page", "text/html");
                });
            m_threads.emplace_back([server = m_servers[i].get()] { server->listen_after_bind(); });
        }
        // Running before anything may end the test: a server stopped before it runs ends never.
        for (auto& server : m_servers)
            while (!server->is_running()) std::this_thread::yield();
    }
    ~CertificateAskingPages() {
        for (auto& server : m_servers) server->stop();
        for (auto& thread : m_threads) thread.join();
    }
    std::string Url(size_t i) const {
        return "https://127.0.0.1:" + std::to_string(m_ports[i]) + "/authorize";
    }
    bool Served(size_t i) const { return m_served[i] > 0; }
    int WithCertificate() const { return m_withCertificate; }

private:
    std::vector<std::unique_ptr<httplib::SSLServer>> m_servers;
    std::vector<int> m_ports;
    std::vector<std::thread> m_threads;
    std::vector<std::atomic<int>> m_served;  // one count per page
    std::atomic<int> m_withCertificate{0};
};

}  // namespace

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

// A provider's pages whose servers ask for a client certificate, with one in the user's own
// store: the station's answer is "no certificate", so each page is asked for without one, and
// no picker of Chromium's holds any (headless, one nobody sees, which the request would wait on
// for good). Chromium reads the store a moment after its start, and keeps its answer for each
// server: the pages lead on to servers of their own, a second apart.
TEST_F(StationCallbacksOnChromium, AClientCertificateInTheUsersStoreIsNeverOffered) {
    const fs::path home = root / "user-home";
    if (!HaveNssTools()) GTEST_SKIP() << "no NSS tools to make a certificate store (libnss3-tools)";
    ASSERT_TRUE(StoreClientCertificate(home / ".pki" / "nssdb"));
    environment.emplace_back("HOME", home.string());
    CertificateAskingPages pages(certificate, 4);
    Prepare(pages.Url(0));
    auto station = StartStation();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return pages.Served(3); }, 30s,
                                           testing_support::Sleep, 50ms))
        << Log();
    EXPECT_EQ(pages.WithCertificate(), 0);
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

// With windows (a private X server, openbox as the window manager): a healthcare application's
// popup open when the person signs out goes with the sign-out, so the next person at the station
// sees no page of the earlier one's, and no other window of the station shows meanwhile.
TEST_F(StationCallbacksOnChromium, AnApplicationsPopupOpenAtTheSignOutIsGoneAfterIt) {
    VirtualDisplay display;
    if (!display.Available() || !display.StartWindowManager()) GTEST_SKIP() << display.Problem();
    for (auto& [name, value] : environment)
        if (name == "DISPLAY") value = display.Name();
    x_windows::Server desktop(display.Name());
    ASSERT_TRUE(desktop.Open());
    const auto shown = [&] {
        std::set<unsigned long> ids;
        for (const auto& c : desktop.Clients())
            if (c.shown && !c.Has("_NET_WM_STATE_HIDDEN") && c.windowClass == "Wardmere")
                ids.insert(c.id);
        return ids;
    };
    ProvisionApplications("Chart");
    auto station = StartStation();
    ASSERT_TRUE(ShowsApplication(0)) << observer.Text() << Log();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    std::set<unsigned long> before;
    ASSERT_TRUE(testing_support::WaitUntil([&] { return (before = shown()).size() == 1; }, 30s,
                                           testing_support::Sleep, 50ms))
        << Log();
    const unsigned long mainWindow = *before.begin();
    const std::string chart = Target("iframe", applications.ChartUrl());
    ASSERT_FALSE(chart.empty()) << Log();
    const std::string elsewhere = observer.Origin() + "/other.html?popup";
    ClickRun(chart, "window.open('" + elsewhere + "')");
    ASSERT_FALSE(Target("page", elsewhere).empty()) << Log();
    std::set<unsigned long> withPopup;
    ASSERT_TRUE(testing_support::WaitUntil([&] { return (withPopup = shown()).size() == 2; }, 30s,
                                           testing_support::Sleep, 50ms))
        << Log();

    // Every window shown from here on, as a look after each change of the clients sees it.
    std::mutex seenMutex;
    std::set<unsigned long> seen;
    const int stopLooking = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(stopLooking, 0);
    std::thread looker([&, name = display.Name()] {
        x_windows::Server look(name);
        look.WatchClients();
        do {
            for (const auto& c : look.Clients())
                if (c.shown && c.windowClass == "Wardmere") {
                    std::lock_guard lock(seenMutex);
                    seen.insert(c.id);
                }
        } while (look.WaitForClientChange(stopLooking));
    });
    // The person signs out with the page's button; the looker is stopped before any check may
    // end the test.
    const auto signingOut = std::chrono::steady_clock::now();
    const bool clicked = Evaluate(MainPage(),
                                  "(function () { var b = Array.prototype.filter.call("
                                  "document.querySelectorAll('button'), function (b) {"
                                  " return b.textContent === 'Sign out'; })[0];"
                                  " if (b) b.click(); return !!b; })()")
                             .asBool();
    const bool signedOut = clicked && observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "shows" && r.value["text"] == "Signed out" && r.at > signingOut;
    });
    const bool popupGone =
        signedOut && testing_support::WaitUntil(
                         [&] { return shown() == before && Target("page", elsewhere, 0s).empty(); },
                         30s, testing_support::Sleep, 50ms);
    const std::uint64_t stop = 1;
    EXPECT_EQ(::write(stopLooking, &stop, sizeof stop), static_cast<ssize_t>(sizeof stop));
    looker.join();
    ::close(stopLooking);
    ASSERT_TRUE(clicked) << observer.Text();
    ASSERT_TRUE(signedOut) << observer.Text() << Log();
    EXPECT_TRUE(popupGone) << Log();
    std::set<unsigned long> others;
    for (unsigned long id : seen)
        if (!withPopup.count(id)) others.insert(id);
    EXPECT_TRUE(others.empty()) << others.size() << " other window(s) shown during the sign-out";
    EXPECT_EQ(shown(), (std::set<unsigned long>{mainWindow}));
    EXPECT_EQ(station_process::CountOf(Log(), "Closed secondary browsers."), 1) << Log();
    CloseWithAshcombe(*station);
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
    for (const Json::Value& mouse : testing_support::MouseClick(20, 20)) {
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
