// The sign-in handler with the simulated SIP connection manager and a fake clock.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Brisolt/IniUtils.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Core/WaitCursor.h"
#include "apps/Wardmere/Foundation/UITexts.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/apps/Wardmere/SignIn/WizardTestSupport.h"
#include "tests/support/NullCallbacks.h"
#include "win32/Clock.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::PageFunctionEngine;
using namespace signin_testing;

// Each test makes the handler itself through MakeHandler, after set-up, so that it can first write
// the ini file or change the result of the start. Time moves only when a test calls Advance.
class SignInHandlerTest : public PageFunctionEngine {
protected:
    void SetUp() override {
        PageFunctionEngine::SetUp();
        LoadUITexts(theApp.GetUIManager());
        GallwentTestControl::Reset();
        // These are the program's own services with one entry replaced. The lambda reads
        // gallwentStartResult when it is called, so a test may still change the result after
        // SetUp.
        services = station_composition::SignInServices();
        services.startGallwent = [this] {
            ++gallwentStarts;
            return gallwentStartResult;
        };
        // Tests compare the whole list of scripts for equality, so nothing run while the page was
        // being set up may stay in it.
        TestSurface::ClearScripts(browser->GetMainFrame());
    }
    void TearDown() override {
        // The handler must go before the base class takes the browser down; left to the member
        // destructors it would go only after that.
        handler.reset();
        // Without this, the setting from DisableWizard would reach the next test, and the wizard
        // tests count on its absence. Removing a file that is not there is no error.
        std::filesystem::remove(IniUtils::IniFile::GetVIXAIniPath());
        PageFunctionEngine::TearDown();
    }
    // Replaces the whole ini file. The temporary stream closes at the end of the statement, so the
    // text is on disk before a following MakeHandler or DoLogin can look for it.
    void DisableWizard() {
        std::filesystem::create_directories(IniUtils::IniFile::GetVIXAIniPath().parent_path());
        std::ofstream(IniUtils::IniFile::GetVIXAIniPath())
            << "[System]\nDisableConnectionWizard=1\n";
    }
    void MakeHandler() {
        handler = std::make_unique<SignInHandler>(&auth, "", nullptr, services);
        ASSERT_TRUE(handler->CreateHidden(CWnd::FromHandle(frame.hwnd)));
    }
    // A reference to the live model, reached through the proxy's shared instance and not owned by
    // the fixture; values set here are what the handler observes.
    SipGallwent::Model& Model() {
        return GallwentProxy::Inst().GetConnMgrSip()->GetSipGallwent()->m_model;
    }
    // The flush runs the work that came due. Some results arrive later than that, so tests wait
    // for them with PumpUntil.
    void Advance(std::uint64_t ms) {
        clock->Advance(ms);
        TestSurface::Flush();
    }
    std::vector<std::string> Scripts() {
        TestSurface::Flush();
        std::vector<std::string> codes;
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    }
    // Counts messages of whatever login flow code, so callers check the code afterwards.
    bool WaitForLoginFlow(size_t count) {
        return TestSurface::PumpUntil([&] { return ReceivedLoginFlow().size() >= count; },
                                      std::chrono::seconds(5));
    }

    std::shared_ptr<win32::ManualClock> clock = std::make_shared<win32::ManualClock>();
    // Declared after the clock it installs and before the frame, auth and handler, so these are
    // built under the fake clock and destroyed before it is taken away.
    win32::ScopedClock scopedClock{clock};
    // Its constructor empties the static message lists, so each test starts with none received.
    RecordingMainFrame frame;
    FMS2UserAuthentication auth{&testing_support::IgnoreCredentials};
    SignInHandler::Services services;  // the program's, with the test's start
    int gallwentStarts = 0;
    bool gallwentStartResult = true;
    std::unique_ptr<SignInHandler> handler;
};

TEST_F(SignInHandlerTest, WithoutTheWizardTheSipLoginTimesOutAfter42SecondsAndEndsTheLogin) {
    DisableWizard();
    MakeHandler();
    handler->DoLogin("bob", true, "", "token-1", "refresh-1");
    EXPECT_EQ(gallwentStarts, 1);
    EXPECT_TRUE(WaitCursor::IsShown());
    EXPECT_TRUE(handler->IsLoginInProgress());

    // No attempt count has arrived, so the minimum holds: 6 attempts of 7 s are 42 s. 41999 ms is
    // one short of it, and the next millisecond reaches 42000.
    Advance(41999);
    EXPECT_FALSE(auth.IsSipLoginTimedOut());
    Advance(1);
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return auth.IsSipLoginTimedOut(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(handler->IsLoginInProgress());
    EXPECT_FALSE(WaitCursor::IsShown());
    EXPECT_EQ(Scripts(), std::vector<std::string>{"loginError(\"\")"});
    // The time-out is told to the page by script, not to the main frame by message.
    EXPECT_TRUE(ReceivedLoginFlow().empty());
}

TEST_F(SignInHandlerTest, ALateAttemptCountReArmsTheTimeOut) {
    DisableWizard();
    MakeHandler();
    handler->DoLogin("bob", false, "", "token-1", "");
    // Counts arrive on the SIP connection manager's thread.
    std::thread([&] { handler->OnConnectionAttemptCount(10); }).join();
    TestSurface::Flush();
    // 10 attempts of 7 s each.
    EXPECT_EQ(handler->GetSipLoginTimeoutSec(), 70u);

    Advance(50000);
    std::thread([&] { handler->OnConnectionAttemptCount(10); }).join();
    TestSurface::Flush();
    // The time-out is measured from the start of the login, not from the latest count: 50000 +
    // 19999 = 69999 ms is still inside 70 s, and one more millisecond ends it. Counted from the
    // second report, it would have run until 120000.
    Advance(19999);
    EXPECT_FALSE(auth.IsSipLoginTimedOut());
    Advance(1);
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return auth.IsSipLoginTimedOut(); }, std::chrono::seconds(5)));

    // A small count keeps the minimum of six attempts.
    std::thread([&] { handler->OnConnectionAttemptCount(3); }).join();
    TestSurface::Flush();
    // 3 attempts would give 21 s, below the floor of 6 x 7 = 42.
    EXPECT_EQ(handler->GetSipLoginTimeoutSec(), 42u);
}

TEST_F(SignInHandlerTest, RegistrationCompletesTheLoginAtOnceWithAToken) {
    DisableWizard();
    MakeHandler();
    handler->DoLogin("bob", true, "", "token-1", "refresh-1");
    GallwentTestControl::SetRegistered(true);  // observed on the library's thread
    ASSERT_TRUE(WaitForLoginFlow(1));
    EXPECT_EQ(ReceivedLoginFlow()[0].code, static_cast<WPARAM>(LOGIN_FLOW_FMS2_AUTH_COMPLETED));
    EXPECT_TRUE(auth.IsSipRegistered());
    EXPECT_FALSE(WaitCursor::IsShown());
    // The registration came in time: the time-out never fires.
    Advance(60000);
    // 60000 ms is well past the 42000 ms that apply here, so a timer left armed would have fired.
    EXPECT_FALSE(auth.IsSipLoginTimedOut());
}

TEST_F(SignInHandlerTest, WithoutATokenTheCompletionWaitsAboutTwoSeconds) {
    DisableWizard();
    MakeHandler();
    handler->DoLogin("bob", true, "", "", "");
    GallwentTestControl::SetRegistered(true);
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return auth.IsSipRegistered(); }, std::chrono::seconds(5)));
    TestSurface::Flush();
    // The registration alone is not enough: with an empty token nothing is posted until the fake
    // clock moves.
    EXPECT_TRUE(ReceivedLoginFlow().empty());
    // Moves one check interval at a time and stops at the first message. The limit of 12 keeps a
    // completion that never comes from looping for ever; the wait below then fails.
    for (int tick = 0; tick < 12 && ReceivedLoginFlow().empty(); ++tick)
        Advance(SignInHandler::kAuthTokenCheckMs);
    ASSERT_TRUE(WaitForLoginFlow(1));
    EXPECT_EQ(ReceivedLoginFlow()[0].code, static_cast<WPARAM>(LOGIN_FLOW_FMS2_AUTH_COMPLETED));
}

TEST_F(SignInHandlerTest, ARefused480ReplyLocksAndShowsTheLoginError) {
    DisableWizard();
    MakeHandler();
    handler->DoLogin("bob", true, "", "token-1", "");
    Model().registrationReply.Set(true);  // code 0: ignored
    // The code is set before the reply, so it is already in place when the reply is raised.
    Model().registrationResponseCode.Set(403u);
    Model().registrationReply.Set(true);  // 403: ignored
    TestSurface::Flush();
    EXPECT_TRUE(handler->IsLoginInProgress());
    Model().registrationResponseCode.Set(480u);
    Model().registrationReply.Set(true);
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return !handler->IsLoginInProgress(); },
                                       std::chrono::seconds(5)));
    EXPECT_EQ(auth.GetLockState(), FMS2UserAuthentication::LOCK_LOCKED_OUT);
    // Exactly one script: the replies with codes 0 and 403 ran none.
    EXPECT_EQ(Scripts(), std::vector<std::string>{"loginError(\"\")"});
}

TEST_F(SignInHandlerTest, AFailedStartOfTheSipManagerEndsTheWaitCursor) {
    DisableWizard();
    gallwentStartResult = false;
    MakeHandler();
    handler->DoLogin("bob", true, "", "token-1", "");
    // Checked straight after DoLogin without pumping, so the failed start has to be dealt with
    // inside that call.
    EXPECT_FALSE(WaitCursor::IsShown());
    EXPECT_FALSE(handler->IsLoginInProgress());
    Advance(60000);
    EXPECT_FALSE(auth.IsSipLoginTimedOut());  // no time-out was armed
}

TEST_F(SignInHandlerTest, WithTheWizardTheHandlerWaitsForItsCompletion) {
    MakeHandler();
    handler->DoLogin("bob", true, "", "token-1", "");
    ASSERT_NE(handler->GetConnectionWizard(), nullptr);
    EXPECT_FALSE(IsWindowVisible(handler->GetConnectionWizard()->GetSafeHwnd()));
    GallwentTestControl::SetRegistered(true);
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return auth.IsSipRegistered(); }, std::chrono::seconds(5)));
    TestSurface::Flush();
    // Other login flow codes may have been posted by now, so the test looks for this one code and
    // does not expect an empty list.
    EXPECT_TRUE(std::none_of(
        ReceivedLoginFlow().begin(), ReceivedLoginFlow().end(),
        [](const LoginFlowMessage& m) { return m.code == LOGIN_FLOW_FMS2_AUTH_COMPLETED; }));
    // The main frame hands the wizard's code 5 back.
    handler->OnConnectionWizardCompleted(false);
    // The recording frame has no LoginFlow host in this test and only stores messages, which is
    // why the test makes the call above itself.
    EXPECT_EQ(handler->GetConnectionWizard(), nullptr);
    ASSERT_TRUE(TestSurface::PumpUntil(
        [] {
            return std::any_of(
                ReceivedLoginFlow().begin(), ReceivedLoginFlow().end(),
                [](const LoginFlowMessage& m) { return m.code == LOGIN_FLOW_FMS2_AUTH_COMPLETED; });
        },
        std::chrono::seconds(5)));
}

}  // namespace

namespace {

// Step 8 of the login flow: a test sign-in, then the wizard on its network-test page.
TEST_F(SignInHandlerTest, NetworkTestsFromTheSignInPageAskForTheWizardsTestPage) {
    MakeHandler();
    handler->RunNetworkTestsFromSignin();
    ASSERT_TRUE(TestSurface::PumpUntil([] { return !ReceivedFrameMessages().empty(); },
                                       std::chrono::seconds(5)));
    EXPECT_EQ(gallwentStarts, 1);
    const auto& received = ReceivedFrameMessages();
    // An exact count, so a second request would fail the test, and the accesses to element 0 below
    // are valid.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, 0x813u);
    EXPECT_EQ(received[0].wParam, 2u);
    EXPECT_EQ(received[0].lParam, 1);
}

}  // namespace
