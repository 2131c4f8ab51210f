// The station's browser policies as the real program meets them on headless Chromium: a snapshot
// the page saves as a download, a server that asks for credentials (and a person who cancels the
// prompt), an identity provider that cannot be reached or whose certificate no one trusts, and
// the popups of a healthcare application (provisioned for the user by the sample registrar)
// shown in the front end's frame.

#include "tests/apps/Wardmere/StationCallbacksOnChromium.h"

namespace station_chromium {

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
    ClickRun(chart, "window.open('" + patient + "')");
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

}  // namespace station_chromium
