// Sign-in and sign-out through the page calls, the login-flow steps and the simulated SIP
// connection manager: QXH_doFMSLogin to the completed login, then a sign-out and a second
// sign-in on the re-created connection manager.

#include <gtest/gtest.h>

#include <fstream>

#include <utility>

#include "Anvelle/ThreadPool.h"
#include "Brisolt/IniUtils.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/SipGallwent.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UITexts.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/SignIn/LoginFlow.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/apps/Wardmere/SignIn/WizardTestSupport.h"
#include "tests/support/NullCallbacks.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::Bool;
using page_function_testing::PageFunctionEngine;
using page_function_testing::Str;
using namespace signin_testing;

// The main frame and application as the login flow sees them.
class FlowHost : public LoginFlow::Host {
public:
    // services: what each sign-in window it makes is handed.
    FlowHost(FMS2UserAuthentication* auth, HWND frame, SignInHandler::Services signInServices)
        : services(std::move(signInServices)), m_auth(auth), m_frame(frame) {
        // Makes the first sign-in window at once. All members are initialised by the time the body
        // runs, and the call leaves one "reset" entry in calls, which the tests clear or allow
        // for.
        ResetSignIn();
    }
    SignInHandler* GetSignInHandler() override { return handler.get(); }
    FMS2UserAuthentication* GetUserAuthentication() override { return m_auth; }
    bool HandlePostLogin() override {
        ++postLogins;
        return true;
    }
    bool IsClosing() override { return closing; }
    void SetSignOutInProgress(bool inProgress) override { signOutInProgress = inProgress; }
    // Reads and clears in one step, so a close that was put off until the sign-out is carried out
    // once.
    bool TakeCloseAfterSignOut() override { return std::exchange(closeAfterSignOut, false); }
    bool HasMainWindow() override { return true; }
    bool HasMainBrowserHandler() override { return true; }
    void EndAudioVideoWizardIfActive() override {}
    void DetachFleetCallbacks() override { calls.push_back("detach"); }
    void AttachFleetCallbacks() override { calls.push_back("attach"); }
    void DeleteContactList() override { calls.push_back("contacts"); }
    // The new window is built while the old one still exists, and the old one is destroyed only by
    // the assignment. The two addresses therefore always differ, which the sign-out test relies
    // on. The services are passed as a copy, so each later window gets the same set.
    void ResetSignIn() override {
        handler = std::make_unique<SignInHandler>(m_auth, "", nullptr, services);
        handler->CreateHidden(CWnd::FromHandle(m_frame));
        calls.push_back("reset");
    }
    void ClearPendingSessionStart() override { calls.push_back("pendingSession"); }
    void StopScreenShare() override { calls.push_back("screenshare"); }
    void NavigateToSignedOutPage() override { calls.push_back("signedOut"); }
    bool ClearHttpAuthCredentials() override {
        calls.push_back("credentials");
        return true;
    }
    void DismissSaveMediaPrompt() override {}
    bool ClearHealthcareApplications(bool&) override { return false; }
    void PostCloseToFrame() override { calls.push_back("close"); }

    SignInHandler::Services services;
    std::unique_ptr<SignInHandler> handler;
    int postLogins = 0;
    bool closing = false, signOutInProgress = false, closeAfterSignOut = false;
    // Names of the steps in the order the flow asked for them; the tests compare the order as well
    // as the content.
    std::vector<std::string> calls;

private:
    FMS2UserAuthentication* m_auth;
    HWND m_frame;
};

class LoginFlowTest : public PageFunctionEngine {
protected:
    void SetUp() override {
        PageFunctionEngine::SetUp();
        LoadUITexts(theApp.GetUIManager());
        GallwentTestControl::Reset();
        std::filesystem::create_directories(IniUtils::IniFile::GetVIXAIniPath().parent_path());
        // Written before the host creates its sign-in window, and removed again in TearDown so
        // that no later test finds the setting.
        std::ofstream(IniUtils::IniFile::GetVIXAIniPath())
            << "[System]\nDisableConnectionWizard=1\n";
        // The application's own services with one exception: the SIP side is started with the
        // fixture's authentication object and with callbacks that do nothing. The settings it
        // returns are dropped. The lambda holds this fixture, so the host must be gone before the
        // fixture is.
        SignInHandler::Services services = station_composition::SignInServices();
        services.startGallwent = [this] {
            std::shared_ptr<SipUserSettings> settings;
            return LoginFlow::StartGallwent(
                &auth, std::make_shared<testing_support::NullSessionCallbacks>(), nullptr,
                settings);
        };
        host = std::make_unique<FlowHost>(&auth, frame.hwnd, std::move(services));
        // The flow finds its host through this global pointer. It is set once the host exists, and
        // TearDown clears it before the host is destroyed, so it never points to a dead object.
        FrameLoginFlowHost() = host.get();
        // Page calls that go through the application and code that asks the host now see the same
        // authentication object. The application's own pointer is kept for TearDown.
        appAuth = std::exchange(theApp.m_pFMS2UserAuth, &auth);
    }
    void TearDown() override {
        // A sign-in tells the updater the version from the process pool half a second later;
        // that request ends before the test's product root does.
        EXPECT_TRUE(ThreadPool::Process().WaitForIdle(10000));
        theApp.m_pFMS2UserAuth = appAuth;  // the application's own object, which it frees
        FrameLoginFlowHost() = nullptr;
        host.reset();
        // Shut down after the host, so that the sign-in window is gone before the SIP side it
        // observes.
        Gallwent::Shutdown();
        std::filesystem::remove(IniUtils::IniFile::GetVIXAIniPath());
        PageFunctionEngine::TearDown();
    }
    FMS2UserAuthentication* appAuth = nullptr;
    // Counts all messages with this code received so far, not just new ones. A second sign-in
    // therefore waits for 2 occurrences, as waiting for 1 would return at once on the first
    // sign-in's message.
    bool WaitForCode(WPARAM code, size_t occurrences = 1) {
        return TestSurface::PumpUntil(
            [&] {
                return static_cast<size_t>(std::count_if(
                           ReceivedLoginFlow().begin(), ReceivedLoginFlow().end(),
                           [&](const LoginFlowMessage& m) { return m.code == code; })) >=
                       occurrences;
            },
            std::chrono::seconds(5));
    }
    // The user name is the first argument and the access token the fifth; the tests find these two
    // again in the authentication object.
    void SignInFromThePage(const std::string& user) {
        Call("QXH_doFMSLogin", {Str(user), Str("unused"), Bool(true), Str(""), Str("access-1"),
                                Str("refresh-1"), Str("third-1")});
    }

    RecordingMainFrame frame;
    FMS2UserAuthentication auth{&testing_support::IgnoreCredentials};
    std::unique_ptr<FlowHost> host;
};

TEST_F(LoginFlowTest, APageSignInCompletesOnceSipRegisters) {
    GetUserPreferences()->sipStartupText = "startup-text";
    SignInFromThePage("bob");
    // At this point the SIP side is started and the user is known, but the login is not complete:
    // that waits for the registration, which the test triggers itself below.
    ASSERT_TRUE(WaitForCode(LOGIN_FLOW_PERFORM_FMS2_LOGIN));
    EXPECT_TRUE(Gallwent::Inst().IsStarted());
    const auto startup = GallwentTestControl::GetStartupValues();
    EXPECT_EQ(startup.mode, 2);
    EXPECT_EQ(auth.GetUserName(), "bob");
    EXPECT_EQ(auth.GetAuthToken(), "access-1");

    GallwentTestControl::SetRegistered(true);
    ASSERT_TRUE(WaitForCode(LOGIN_FLOW_FMS2_AUTH_COMPLETED));
    // Lets work that the completion has queued run before its effects are counted.
    TestSurface::Flush();
    EXPECT_EQ(host->postLogins, 1);
    EXPECT_EQ(g_stationConfig.GetFMS2Username(), "bob");
    EXPECT_EQ(g_stationConfig.GetUserDisplayName(), "bob");  // no display name: the user name
}

TEST_F(LoginFlowTest, SignOutUnregistersAndASecondSignInWorksOnTheNewManager) {
    SignInFromThePage("bob");
    ASSERT_TRUE(WaitForCode(LOGIN_FLOW_PERFORM_FMS2_LOGIN));
    GallwentTestControl::SetRegistered(true);
    ASSERT_TRUE(WaitForCode(LOGIN_FLOW_FMS2_AUTH_COMPLETED));
    GallwentSip* firstSip = GallwentProxy::Inst().GetConnMgrSip();
    // Kept only to compare addresses. The sign-out destroys this window, so the pointer must not
    // be followed afterwards.
    SignInHandler* firstHandler = host->handler.get();

    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // Drops the "reset" entry from the host's construction, so that the list below holds the
    // sign-out's steps alone.
    host->calls.clear();
    Call("QXH_onSignout");
    ASSERT_TRUE(WaitForCode(LOGIN_FLOW_PERFORM_FMS2_SIGNOUT));
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].path, "/app/signout");
    EXPECT_FALSE(firstSip->IsRegistered());
    EXPECT_NE(GallwentProxy::Inst().GetConnMgrSip(), firstSip);
    EXPECT_NE(host->handler.get(), firstHandler);
    // The fleet callbacks are detached before the contact list is deleted and attached again only
    // afterwards, so none can arrive while the list goes away. The new sign-in window comes before
    // the page is told that the user is signed out.
    EXPECT_EQ(host->calls,
              (std::vector<std::string>{"detach", "contacts", "attach", "reset", "pendingSession",
                                        "screenshare", "signedOut", "credentials"}));
    EXPECT_FALSE(host->signOutInProgress);

    // The new sign-in window observes the new SIP side.
    SignInFromThePage("bob");
    ASSERT_TRUE(WaitForCode(LOGIN_FLOW_PERFORM_FMS2_LOGIN, 2));
    GallwentTestControl::SetRegistered(true);
    ASSERT_TRUE(WaitForCode(LOGIN_FLOW_FMS2_AUTH_COMPLETED, 2));
}

TEST_F(LoginFlowTest, SignOutWhileClosingDoesNothingAndACloseWaitsForTheSignOut) {
    host->closing = true;
    LoginFlow::Handle(*host, LOGIN_FLOW_PERFORM_FMS2_SIGNOUT, 0);
    // The one "reset" allowed here was recorded when the host was made; any sign-out step would
    // add other entries.
    EXPECT_TRUE(host->calls.empty() || host->calls == std::vector<std::string>{"reset"});

    host->closing = false;
    // A close was asked for during the sign-out. It has to be posted as the very last step, and
    // the flag is used up by it.
    host->closeAfterSignOut = true;
    host->calls.clear();
    LoginFlow::Handle(*host, LOGIN_FLOW_PERFORM_FMS2_SIGNOUT, 0);
    EXPECT_EQ(host->calls.back(), "close");
    EXPECT_FALSE(host->closeAfterSignOut);
}

TEST_F(LoginFlowTest, APageLoginWithoutASignInWindowFreesTheRequest) {
    // With no sign-in window nobody can use the request, yet the flow still has to take it out of
    // the registry, or it would stay there for good.
    host->handler.reset();
    auto request = std::make_unique<FMS2LoginRequest>();
    request->userName = "bob";
    // Taken before the registration, so an equal count afterwards shows that this one request was
    // removed.
    const size_t before = MessagePayloads::Process().Count();
    // The message carries a token and not a pointer. The flow looks it up under WM_LOGIN_FLOW, so
    // a number that was never registered finds nothing.
    const auto token = MessagePayloads::Process().Register(WM_LOGIN_FLOW, std::move(request));
    EXPECT_EQ(LoginFlow::Handle(*host, LOGIN_FLOW_PERFORM_FMS2_LOGIN, static_cast<LPARAM>(token)),
              0);
    EXPECT_EQ(MessagePayloads::Process().Count(), before);
    EXPECT_EQ(LoginFlow::Handle(*host, LOGIN_FLOW_PERFORM_FMS2_LOGIN, 0), 0);  // null: nothing
    // A value posted from outside is no request: nothing is read or freed.
    EXPECT_EQ(LoginFlow::Handle(*host, LOGIN_FLOW_PERFORM_FMS2_LOGIN, 0x7fff1234), 0);
}

TEST_F(LoginFlowTest, TheDisplayNameAndTheWizardButtonsReachTheirObjects) {
    auto result = Call("QXH_getDisplayName");
    ASSERT_TRUE(result.value && result.value->IsString());
    // Nobody has signed in, and the page still gets a string, an empty one, and not a missing
    // value.
    EXPECT_EQ(result.value->GetStringValue().ToString(), "");
    // Without a running wizard the buttons do nothing (and do not fail).
    Call("QXH_connectionWizardB1");
    Call("QXH_connectionWizardB3");
    Call("QXH_ResetErrorCode");
    EXPECT_TRUE(browserFailures.empty());
}

}  // namespace

TEST(UpdaterVersionRequest, CarriesTheVersionTextWithoutATerminator) {
    using Frames = PipeMessaging<VixaToQxhUpdaterPipe::Request>;
    const std::vector<std::uint8_t> payload = LoginFlow::AppVersionPayload("1.2.3");
    const auto frame = Frames::BuildFrame(VixaToQxhUpdaterPipe::REQUEST_APP_VERSION,
                                          std::string(payload.begin(), payload.end()));
    ASSERT_TRUE(frame);
    // Behind the frame's first two bytes stands the payload in Base64. The five bytes of "1.2.3"
    // give eight characters with one '='; a terminating zero would make six bytes and end in "MA"
    // without padding.
    EXPECT_EQ(std::string(frame->begin() + 2, frame->end()), "MS4yLjM=");
    // An empty version makes no frame, so no request is sent.
    EXPECT_TRUE(LoginFlow::AppVersionPayload("").empty());
}
