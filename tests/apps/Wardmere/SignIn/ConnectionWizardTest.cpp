// The connection wizard's scenarios through the built-in engine: the page events and scripts
// it produces, then the code it posts to the main frame.

#include <gtest/gtest.h>

#include <json/json.h>

#include "Anvelle/TimeUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Kestwin/PageEventRecorder.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Foundation/UITexts.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"
#include "shared/portable/lib/SipGallwent/ServiceReachability/ServiceReachability.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/apps/Wardmere/SignIn/WizardTestSupport.h"
#include "tests/support/NullCallbacks.h"
#include "win32/Beep.h"
#include "win32/Clock.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::PageFunctionEngine;
using namespace signin_testing;

// The wizard on a network-management object of the test's own.
class TestWizard : public ConnectionWizardBackgroundWnd {
public:
    // The base constructor runs before m_network is set, so the override below can give the
    // network only after construction is complete.
    TestWizard(FMS2UserAuthentication* auth, std::shared_ptr<Mervalt> network)
        : ConnectionWizardBackgroundWnd(auth, true, false, theApp), m_network(std::move(network)) {}
    std::shared_ptr<Mervalt> GetNetworkManagement() override { return m_network; }
    bool Start(HWND parent) {
        return Create(nullptr, "Connection Wizard", WS_CHILD, RECT{}, CWnd::FromHandle(parent),
                      IDD_CONNECTION_WIZARD);
    }

private:
    std::shared_ptr<Mervalt> m_network;
};

// Sets up a page, a recording main frame and a network whose adapters the test chooses. A test
// prepares the network, server and sign-in results first and then calls StartWizard, since the
// wizard begins checking as soon as it is created.
class ConnectionWizardTest : public PageFunctionEngine {
protected:
    void SetUp() override {
        PageFunctionEngine::SetUp();
        LoadUITexts(theApp.GetUIManager());
        GallwentTestControl::Reset();
        win32::ClearBeeps();
        // The lambda reads the adapters field on each request, so a test can replace the list and
        // then call Update.
        network->SetAdapterSource([this] { return adapters; });
        ASSERT_TRUE(network->Initialize(0, 1000));
        recorder = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
        ASSERT_TRUE(recorder->Listening());
        // Drops scripts run before the wizard exists, so that Scripts() can be compared with an
        // exact list.
        TestSurface::ClearScripts(browser->GetMainFrame());
    }
    void TearDown() override {
        // The wizard and the recorder go before the base class takes down the engine and page they
        // work with.
        wizard.reset();
        recorder.reset();
        PageFunctionEngine::TearDown();
    }

    // Replaces all adapters with one wired adapter. Without the Update call the network would not
    // be told to look at the new list.
    void WithAddress(const std::string& address) {
        adapters = {{"eth0", NetworkAdapter::kWired, true, false, address, "", 0}};
        network->Update();
    }
    // SIP and TURN servers measured reachable just now.
    void ServersReachable() {
        ServiceReachability::FullReachabilityInfo info;
        // One connection point out of one is reachable, for signaling here and for the media relay
        // below.
        info.m_infoSignaling.m_numConnPoints = info.m_infoSignaling.m_numReachable = 1;
        info.m_infoMediaRelay.m_numConnPoints = info.m_infoMediaRelay.m_numReachable = 1;
        info.m_timestampMs = TimeUtils::GetCurTimeSinceBoot64();
        GallwentTestControl::SetReachabilityInfo(info);
    }
    void StartWizard() {
        wizard = std::make_unique<TestWizard>(&auth, network);
        ASSERT_TRUE(wizard->Start(frame.hwnd));
    }
    // The ten seconds are real time. Timers on the manual clock do not come due during this wait,
    // so a test has to advance the clock first when the exit depends on one.
    bool WaitForExit() {
        return TestSurface::PumpUntil([] { return !ReceivedLoginFlow().empty(); },
                                      std::chrono::seconds(10));
    }
    // Moves the clock on tick by tick, letting the window's timers run.
    void AdvanceTicks(int ticks, std::uint64_t ms) {
        // Flushing after each step lets a due timer be handled before time moves on. A single jump
        // over several intervals could be seen as one tick, because pending timer messages are
        // merged.
        for (int i = 0; i < ticks; ++i) {
            clock->Advance(ms);
            TestSurface::Flush();
        }
    }
    std::vector<std::string> Scripts() {
        std::vector<std::string> codes;
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    }
    // Gives each event as its path, followed by a space and its JSON if it has a value, for
    // example "/animateConnectionService/loginConnectionBreakLocation 4".
    std::vector<std::string> Events() {
        TestSurface::Flush();
        std::vector<std::string> out;
        for (const PageEvent& e : recorder->Events())
            out.push_back(e.path + (e.hasValue ? " " + e.json : ""));
        return out;
    }

    // The clock comes before scopedClock, which is initialized from it, and both come before the
    // wizard, so the wizard is destroyed while the manual clock is still in place.
    std::shared_ptr<win32::ManualClock> clock = std::make_shared<win32::ManualClock>();
    win32::ScopedClock scopedClock{clock};
    RecordingMainFrame frame;
    FMS2UserAuthentication auth{&testing_support::IgnoreCredentials};
    std::shared_ptr<Mervalt> network = std::make_shared<Mervalt>("", "");
    std::vector<NetworkAdapter> adapters;
    std::unique_ptr<PageEventRecorder> recorder;
    std::unique_ptr<TestWizard> wizard;
    // Holds the JSON form, quotes included, because Events() returns values as they were sent to
    // the page.
    const std::string waitText =
        "\"Please wait while we check for connectivity to the Morvessa Vuradi Telehealth Network...\"";
};

// Success needs all four preparations: a usable address, reachable servers, a registered proxy and
// an accepted SIP registration.
TEST_F(ConnectionWizardTest, AllChecksPassAndTheSignInCompletes) {
    WithAddress("192.0.2.10");
    ServersReachable();
    GallwentTestControl::SetRegistered(true);
    // Only the first flag differs from the refused registration in the next test.
    auth.SetSipRegistrationResult(true, false, false, false);
    StartWizard();

    // The status thread finds everything in place and posts the retry timer itself.
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return wizard->GetBreakLocation() == 4; },
                                       std::chrono::seconds(10)));
    // Break location 4 is reached before the exit is posted. The finishing animation lies between
    // them, and on a manual clock it ends only when the test moves time on.
    clock->Advance(ConnectionWizardBase::kFinishAnimateMs);
    ASSERT_TRUE(WaitForExit());
    EXPECT_EQ(ReceivedLoginFlow()[0].code, static_cast<WPARAM>(LOGIN_FLOW_CW_COMPLETED_FROM_FMS2));
    // The lists are compared whole, so an extra, missing or reordered event or script fails the
    // test.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{
                  "/animateConnectionService/loginConnectionQuestionText " + waitText,
                  "/connection_process/set_connection_message \"\"",
                  "/animateConnectionService/animateLoginConnection",
                  "/connection_process/set_connection_message \"Authentication Successful!\"",
                  "/animateConnectionService/loginConnectionQuestionText \"\"",
                  "/animateConnectionService/loginConnectionBreakLocation 4",
              }));
    EXPECT_EQ(Scripts(),
              (std::vector<std::string>{"$('#button1').show();", "$('#button1').text(\"Cancel\");",
                                        "$('#button3').hide();", "$('#button1').hide();",
                                        "$('#button3').hide();", "$('#errorsection').hide();"}));
}

TEST_F(ConnectionWizardTest, ARefusedSipRegistrationShowsTheEscapedFailureText) {
    WithAddress("192.0.2.10");
    ServersReachable();
    auth.SetSipRegistrationResult(false, false, false, false);
    StartWizard();

    ASSERT_TRUE(TestSurface::PumpUntil([&] { return wizard->GetBreakLocation() == 2; },
                                       std::chrono::seconds(10)));
    clock->Advance(ConnectionWizardBase::kFinishAnimateMs);
    ASSERT_TRUE(WaitForExit());
    // A refusal ends with the same code as a success. What tells them apart here is break location
    // 2 and the loginError script on the page.
    EXPECT_EQ(ReceivedLoginFlow()[0].code, static_cast<WPARAM>(LOGIN_FLOW_CW_COMPLETED_FROM_FMS2));
    const std::vector<std::string> scripts = Scripts();
    // Guards the index below, which takes the last script but one.
    ASSERT_GE(scripts.size(), 2u);
    // The failure text carries quotes ('Forgot Password'); they reach the page escaped.
    EXPECT_EQ(
        scripts[scripts.size() - 2],
        "loginError(\"Please check your username and password and try again. Too many failed attempts will "
        "lock your account. If needed you can reset your password by clicking on \\'Forgot Password\\'. If you "
        "are still unable to log in please contact Technical Support at " +
            QxInfoUtil::getTechSupportPhoneNumber() + ".\")");
    EXPECT_EQ(Events().back(), "/animateConnectionService/loginConnectionBreakLocation 2");
}

// Covers the path without any usable address: the retries run out, the wizard asks its questions,
// and the answers lead to a sign-out.
TEST_F(ConnectionWizardTest, NoAddressAsksAboutTheAdaptersAndSkippingSignsOut) {
    StartWizard();  // no adapter at all
    // Three extra ticks of the retry timer, then the fourth decides.
    AdvanceTicks(4, ConnectionWizardBase::kRetryIntervalMs);
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return wizard->GetState() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(win32::BeepsSounded(), std::vector<UINT>{0x40});
    std::vector<std::string> events = Events();
    // The slice below skips the three opening events and takes the next four, so at least seven
    // must exist.
    ASSERT_GE(events.size(), 7u);
    EXPECT_EQ(
        std::vector<std::string>(events.begin() + 3, events.begin() + 7),
        (std::vector<std::string>{
            "/connection_process/set_connection_message " +
                Json::valueToQuotedString(theApp.GetUIManager().GetText(132).c_str()),
            "/animateConnectionService/loginConnectionError",
            "/animateConnectionService/loginConnectionShowErrorMessageText true",
            "/animateConnectionService/loginConnectionQuestionText \"Would you like to connect through your "
            "wireless adapter?\"",
        }));
    EXPECT_EQ(events.back(), "/animateConnectionService/loginConnectionBreakLocation 1");
    const std::vector<std::string> scripts = Scripts();
    EXPECT_EQ(std::vector<std::string>(scripts.end() - 3, scripts.end()),
              (std::vector<std::string>{"$('#button3').show();", "$('#button1').text(\"Yes\");",
                                        "$('#button3').text(\"No\");"}));

    // "No" (wireless), "No" (ethernet) reaches the skip question; "Yes" leaves: sign out.
    wizard->OnButton3();
    // The first "No" moves from state 1 to 5, and the second from 5 to 16. These are direct calls,
    // so the state can be read without pumping.
    EXPECT_EQ(wizard->GetState(), 5);
    wizard->OnButton3();
    EXPECT_EQ(wizard->GetState(), 16);
    // Answering the adapter questions must not end the wizard; only the answer to the skip
    // question does.
    EXPECT_TRUE(ReceivedLoginFlow().empty());
    wizard->OnButton1();
    ASSERT_TRUE(WaitForExit());
    // Leaving here gives the sign-out code, unlike the finished checks above, which give the
    // completed code.
    EXPECT_EQ(ReceivedLoginFlow()[0].code, static_cast<WPARAM>(LOGIN_FLOW_PERFORM_FMS2_SIGNOUT));
}

TEST_F(ConnectionWizardTest, CancellingTheCheckAndSayingNoStartsAgain) {
    WithAddress("192.0.2.10");
    StartWizard();
    // State 14 is the running check. It is read straight after the start, before the test pumps
    // any messages.
    EXPECT_EQ(wizard->GetState(), 14);
    wizard->OnButton1();  // "Cancel"
    // Cancelling leads to the same state 16 as the two refusals in the previous test. There button
    // 1 left the wizard; here button 3 goes back to checking.
    EXPECT_EQ(wizard->GetState(), 16);
    const std::vector<std::string> events = Events();
    // The text begins with two tabs, which JSON writes as a backslash and a t, hence the doubled
    // backslashes in this literal. The event is searched for anywhere in the list, so its position
    // does not matter.
    EXPECT_NE(
        std::find(
            events.begin(), events.end(),
            "/animateConnectionService/loginConnectionQuestionText \"\\t\\tCancelling connectivity check...\""),
        events.end());
    wizard->OnButton3();  // "No": a new attempt
    EXPECT_EQ(wizard->GetState(), 14);
    // Gives an exit posted by mistake time to arrive before the check that there is none.
    TestSurface::Flush();
    EXPECT_TRUE(ReceivedLoginFlow().empty());
}

TEST_F(ConnectionWizardTest, AForcedExitEndsTheWizardAsUnsuccessful) {
    StartWizard();
    wizard->ForcedExit();
    // No clock advance is needed here, unlike the normal endings, which wait for the finishing
    // animation.
    ASSERT_TRUE(WaitForExit());
    EXPECT_EQ(ReceivedLoginFlow()[0].code, static_cast<WPARAM>(LOGIN_FLOW_CW_COMPLETED_FROM_FMS2));
    // The error section is hidden last, as in the successful run.
    EXPECT_EQ(Scripts().back(), "$('#errorsection').hide();");
}

TEST(ConnectionWizardAddresses, LinkLocalAndEmptyAddressesAreNotUsable) {
    // The using declaration makes the base's static function callable from the test, and no wizard
    // object has to be created.
    struct Probe : ConnectionWizardBase {
        using ConnectionWizardBase::ClassifyIp;
    };
    // The result has three values: 0 for no address, which includes an incomplete one such as
    // "1.2.3", -1 for a link-local address in 169.254.x.x, and 1 for a usable one.
    EXPECT_EQ(Probe::ClassifyIp(""), 0);
    EXPECT_EQ(Probe::ClassifyIp("0.0.0.0"), 0);
    EXPECT_EQ(Probe::ClassifyIp("1.2.3"), 0);
    EXPECT_EQ(Probe::ClassifyIp("169.254.3.4"), -1);
    EXPECT_EQ(Probe::ClassifyIp("192.0.2.10"), 1);
}

}  // namespace
