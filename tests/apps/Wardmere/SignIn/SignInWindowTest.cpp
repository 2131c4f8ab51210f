/*
 * Checks how SignInWindow fills and renews the handler held in a unique_ptr slot, and when it
 * navigates the main browser. The reset test follows one value, the logout time, from the call
 * into the user's section of the ini file.
 */
#include <gtest/gtest.h>

#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/SignIn/SignInWindow.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/apps/Wardmere/SignIn/WizardTestSupport.h"
#include "tests/support/NullCallbacks.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::PageFunctionEngine;

class SignInWindowTest : public PageFunctionEngine {
protected:
    signin_testing::RecordingMainFrame frame;
    FMS2UserAuthentication auth{&testing_support::IgnoreCredentials};
    std::unique_ptr<SignInHandler> slot;
    const SignInHandler::Services services = station_composition::SignInServices();
};

TEST_F(SignInWindowTest, ResetKeepsTheLogoutTimeAndMakesAFreshWindow) {
    ASSERT_TRUE(
        SignInWindow::Create(slot, &auth, "bob", nullptr, CWnd::FromHandle(frame.hwnd), services));
    SignInHandler* first = slot.get();
    EXPECT_FALSE(IsWindowVisible(first->GetSafeHwnd()));

    // Reset takes no user name; the section "bob" read below can only come from these credentials.
    auth.SetUserCredentials("bob", "token", "", false, "");
    SignInWindow::Reset(slot, &auth, 60, nullptr, CWnd::FromHandle(frame.hwnd), services);
    ASSERT_TRUE(slot);
    int minutes = 0;
    IniUtils::ReadValue<int>(IniUtils::IniFile::GetVIXAIniPath(), "bob", "AutoLogoutTimeInMinutes",
                             &minutes, 0, 1024);
    // minutes began at 0, so 60 must have been read from the file.
    EXPECT_EQ(minutes, 60);
    // The fixture has no TearDown of its own, so the handler is released here, while the browser
    // still exists.
    slot.reset();
    std::filesystem::remove(IniUtils::IniFile::GetVIXAIniPath());
}

TEST_F(SignInWindowTest, TheMainBrowserIsNotReloadedForItsOwnUrl) {
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    EXPECT_FALSE(SignInWindow::NavigateMainBrowser(main, main->GetURL().ToString()));
    EXPECT_TRUE(SignInWindow::NavigateMainBrowser(main, "https://vixa/index.html#!/signedOut"));
    // A null frame is refused with false, not dereferenced.
    EXPECT_FALSE(SignInWindow::NavigateMainBrowser(nullptr, "https://vixa/"));
}

}  // namespace
