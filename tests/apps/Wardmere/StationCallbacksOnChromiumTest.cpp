// The station's browser policies as the real program meets them on headless Chromium: a snapshot
// the page saves as a download, a healthcare application that asks for credentials (and a
// person who cancels the prompt), and an identity provider that cannot be reached or whose
// certificate no one trusts.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

#include "Anvelle/QXHBase64.h"
#include "tests/apps/Wardmere/StationOnChromium.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FileText.h"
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

    LoopbackPeers peers;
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
    EXPECT_TRUE(station_process::WaitForLog(root, "host=127.0.0.1, port=" + peers.AppPort()))
        << Log();
    // The prompt is a window of the station: Cancel is pressed through the station's window
    // socket, as any program of the user could press it.
    HWND prompt = nullptr;
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return (prompt = FindWindowA("AfxDialog", "Sign In")) != nullptr; }, 20s,
        testing_support::Sleep, 50ms))
        << Log();
    ASSERT_TRUE(PostMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0));
    EXPECT_TRUE(station_process::WaitForLog(root, "doModalResult=2")) << Log();
    // Cancelled: the server's refusal is the page, and no credentials ever went to it.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return !IsWindow(prompt); }, 20s,
                                           testing_support::Sleep, 50ms));
    EXPECT_EQ(peers.Challenges(), 1);
    CloseWithAshcombe(*station);
}

}  // namespace station_chromium
