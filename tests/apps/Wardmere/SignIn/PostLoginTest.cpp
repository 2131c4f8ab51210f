// The sequence after a completed sign-in, with the loopback fleet service and the simulated
// SIP service's provisioned settings.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "Brisolt/IniUtils.h"
#include "Elsmere/Elsmere.h"
#include "Gallwent/GallwentTestControl.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/AudioVideoWizard.h"
#include "apps/Wardmere/SignIn/PostLogin.h"
#include "apps/Wardmere/SignIn/ProvisionedSettings.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/apps/Wardmere/SignIn/WizardTestSupport.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/Deadline.h"
#include "tests/support/LoopbackIdentityProvider.h"
#include "tests/support/NullCallbacks.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::PageFunctionEngine;
using namespace signin_testing;

// Records what the post-login sequence asks of the application. Parts this application lacks are
// answered with null or no value, so the tests also show that the sequence carries on without a
// header frame and without healthcare applications.
class TestPostLoginHost : public PostLoginHost {
public:
    explicit TestPostLoginHost(FMS2UserAuthentication* auth) : m_auth(auth) {}
    std::string GetCommandLine() override { return commandLine; }
    FMS2UserAuthentication* GetUserAuthentication() override { return m_auth; }
    bool ReportProductInfo(const std::string& user) override {
        productPosts.push_back(user);
        return true;
    }
    bool HasMainView() override { return true; }
    void StartLogoutTimer() override { ++logoutTimerStarts; }
    void ShowReleaseNotes() override { ++releaseNotes; }
    CefRefPtr<CefFrame> GetIdpHeaderFrame() override { return nullptr; }
    std::optional<bool> RegisterHealthcareApplications() override { return std::nullopt; }
    void SetAutoLogoutMinutes(unsigned minutes) override { autoLogout.push_back(minutes); }

    std::string commandLine;
    std::vector<std::string> productPosts;
    int logoutTimerStarts = 0, releaseNotes = 0;
    std::vector<unsigned> autoLogout;

private:
    FMS2UserAuthentication* m_auth;
};

class PostLoginTest : public PageFunctionEngine {
protected:
    void SetUp() override {
        // The file that names the loopback peer as the server must exist before the base set-up,
        // so that the environment is read with it in place.
        peer.WriteNetworkEnvironment(testing_support::TestProductRoot());
        PageFunctionEngine::SetUp();
        GallwentTestControl::Reset();
        auto settings = std::make_shared<SipUserSettings>();
        // These provisioned values come back in the first test: OEM type 2 becomes interface type
        // 1, and the display name replaces the plain user name.
        settings->oemType = 2;
        settings->pluriSence = 1;
        settings->pluriSenceRole = 2;
        settings->displayName = "Dr. Bob";
        GallwentTestControl::SetSipUserSettings(settings);
        g_stationConfig.setUserInterfaceType(0);
        // Set directly, because no login flow runs here; the sequence begins with a user who is
        // already authenticated.
        auth.SetUserCredentials("bob", "access-1", "refresh-1", true, "");
        TestSurface::ClearScripts(browser->GetMainFrame());
    }
    void TearDown() override {
        // The type is global and the provisioned settings change it, so it is put back for the
        // tests that follow.
        g_stationConfig.setUserInterfaceType(0);
        PageFunctionEngine::TearDown();
    }
    std::vector<std::string> Scripts() {
        std::vector<std::string> codes;
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    }

    // Members are destroyed in reverse order: the host goes before the authentication object it
    // points to, and the peer goes last, after everything that may still talk to it.
    loopback::IdentityAndFleetPeer peer;
    RecordingMainFrame frame;
    FMS2UserAuthentication auth{&testing_support::IgnoreCredentials};
    TestPostLoginHost host{&auth};
};

TEST_F(PostLoginTest, APlainSignInCallsLoginSuccessAndAppliesTheProvisionedSettings) {
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // No command line and no pending wizard: the plain path, which ends with the message for the
    // endpoint list.
    ASSERT_TRUE(HandlePostLogin(host));
    // loginSuccess, then the preferences' own page calls for the provisioned default role.
    EXPECT_EQ(Scripts(),
              (std::vector<std::string>{"loginSuccess();", "setPluriSenceDefaultRole('Guest');",
                                        "setPluriSenceDefaultRole('Host');"}));
    EXPECT_EQ(host.productPosts, std::vector<std::string>{"bob"});
    EXPECT_EQ(auth.GetDisplayName(), "Dr. Bob");
    EXPECT_EQ(g_stationConfig.GetUserDisplayName(), "Dr. Bob");
    EXPECT_EQ(g_stationConfig.getUserInterfaceType(), 1);  // OEM type 2
    EXPECT_TRUE(GetSystemPreferences()->GetAlwaysAllowMulticast());
    EXPECT_EQ(host.logoutTimerStarts, 1);
    EXPECT_EQ(host.autoLogout, std::vector<unsigned>{0});  // no key: the setter makes it 15

    // The interface type went from 0 to 1, so the theme event is raised, and it comes before the
    // one for the cameras.
    ASSERT_TRUE(page.WaitFor(2));
    EXPECT_EQ(page.Events()[0].path, "/global-theme-change");
    EXPECT_EQ(page.Events()[0].json, R"({"themeId":1,"themeVariantId":0})");
    EXPECT_EQ(page.Events()[1].path, "/video/initializeVirtualCameras");

    TestSurface::Flush();
    // The dialog is asked for by a posted message and not by a direct call, so it arrives only
    // once the thread has pumped.
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return !ReceivedFrameMessages().empty(); },
                                       std::chrono::seconds(5)));
    EXPECT_EQ(ReceivedFrameMessages()[0].message, WM_SHOW_MY_ROBOTS_DIALOG);
    EXPECT_EQ(ReceivedFrameMessages()[0].wParam, 3u);
    // The user-device post reached the fleet service. It arrives on the peer's thread, which
    // does not wake the pump: look every 10 ms.
    const auto posted = [&] {
        for (const auto& r : peer.FleetRequests())
            if (r.path == "/client/oauth/userdevice") return true;
        return false;
    };
    ASSERT_TRUE(
        testing_support::WaitUntil(posted, std::chrono::seconds(10), page_function_testing::Pump));
}

TEST_F(PostLoginTest, TheCommandLinesEndpointIsConnectedForTheSameUserOnly) {
    // The user named here is the one who signed in, so the endpoint is connected and the page's
    // loginSuccess call is left out.
    host.commandLine = "-user bob -officialname ROBOT-5";
    ASSERT_TRUE(HandlePostLogin(host));
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return !ReceivedFrameMessages().empty(); },
                                       std::chrono::seconds(5)));
    ASSERT_EQ(ReceivedFrameMessages()[0].message, WM_CONNECT_TO_OFFICIAL_NAME);
    // The message's wParam is a token. Take hands the request over and removes it from the
    // registry, so this must be done once, with the same message number.
    const auto request = MessagePayloads::Process().Take<PendingConnectionRequest>(
        WM_CONNECT_TO_OFFICIAL_NAME, ReceivedFrameMessages()[0].wParam);
    ASSERT_TRUE(request);
    EXPECT_NE(request->target.find("-5"), std::string::npos) << request->target;
    EXPECT_TRUE(request->valid);
    for (const std::string& script : Scripts()) EXPECT_NE(script, "loginSuccess();");
    EXPECT_EQ(host.logoutTimerStarts, 1);  // the steps after the choice still run

    // Both records are emptied, so that index 0 below belongs to the second run.
    ReceivedFrameMessages().clear();
    TestSurface::ClearScripts(browser->GetMainFrame());
    host.commandLine = "-user Bob -officialname ROBOT-5";  // another user by letter case
    ASSERT_TRUE(HandlePostLogin(host));
    ASSERT_FALSE(Scripts().empty());
    EXPECT_EQ(Scripts()[0], "loginSuccess();");
}

TEST_F(PostLoginTest, ThemeOverridesAndTheUsersVariantSwitch) {
    std::filesystem::create_directories(IniUtils::IniFile::GetVIXAIniPath().parent_path());
    // The provisioned values would give type 1 and allow multicast; the two overrides must win
    // over both.
    std::ofstream(IniUtils::IniFile::GetVIXAIniPath())
        << "[System]\nSipUIConfigOverride=1\nSipPlurisenceOverride=0\n";
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    ASSERT_TRUE(ProvisionedSettings::Apply(nullptr));
    EXPECT_EQ(g_stationConfig.getUserInterfaceType(), 0);  // overridden to the standard look
    EXPECT_FALSE(GetSystemPreferences()->GetAlwaysAllowMulticast());
    // Only the variant changes: the theme stays 0, as the override left it. Apply raised no theme
    // event before, since the type was 0 already.
    ProvisionedSettings::ChangeGlobalTheme(true, nullptr);
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].json, R"({"themeId":0,"themeVariantId":1})");  // the only event
    // The overrides would otherwise apply to the tests that follow.
    std::filesystem::remove(IniUtils::IniFile::GetVIXAIniPath());
}

// A pending audio/video wizard opens after the sign-in, in place of the endpoint list, with
// its report named after the user.
TEST_F(PostLoginTest, APendingWizardOpensAfterTheSignIn) {
    // This entry marks the wizard as pending. It is written before the sequence runs, which reads
    // it when it chooses what to open.
    IniUtils::WriteValue<int>(IniUtils::IniFile::GetVIXAIniPath(), "System", "Elsmere", 1);
    // The user name becomes part of the report's file name, checked below.
    g_userPreferences.SetUserName("bob");
    ASSERT_TRUE(HandlePostLogin(host));
    TestSurface::Flush();
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return !ReceivedFrameMessages().empty(); },
                                       std::chrono::seconds(5)));
    // Copied, so that the values stay valid even if further messages arrive in the list.
    const FrameMessage shown = ReceivedFrameMessages()[0];
    EXPECT_EQ(shown.message, WM_SHOW_ELSMERE_WIZARD);
    EXPECT_EQ(shown.wParam, 1u);

    av_wizard::Frame wizardFrame;
    wizardFrame.viewWindow = [this] { return frame.hwnd; };
    // The test's frame only records messages, so the wizard's handler is called by hand with the
    // recorded parameters. It asks viewWindow for its parent, which is why that is set first.
    av_wizard::OnShowElsmere(wizardFrame, shown.wParam, shown.lParam);
    std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
    ASSERT_TRUE(wizard);
    EXPECT_EQ(wizard->ReportFile().rfind("Helmstead_bob_", 0), 0u) << wizard->ReportFile();
    // The wizard was started by the sign-in and not by a page call, and it has to know the
    // difference.
    EXPECT_FALSE(wizard->FromPage());
    wizard->Complete();
    // The application holds a shared reference, which is dropped here so that the wizard does not
    // outlive this test.
    theApp.SetElsmereCEF(nullptr);
    std::filesystem::remove(IniUtils::IniFile::GetVIXAIniPath());
}

}  // namespace
