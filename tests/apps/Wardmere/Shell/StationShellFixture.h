/*
 * Brings the whole station up inside the test process and takes it down again. SetUp only lays out
 * a fresh station directory, so a test can still write settings or set displays before it calls
 * Start. Start runs the application's own start-up, then borrows the frame and takes the main
 * browser once its page has loaded. Close posts the close message, runs the message loop until it
 * ends and returns the exit code. TearDown calls Close for a station still marked as started, then
 * resets the shell handler and the displays.
 */
#pragma once
// The station as it comes up in this process, for the shell's tests: each test starts its own
// station (ctest runs every test in a process of its own), and the fixture closes it as the
// close-all tool would and runs the loop to its end.

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentRecords.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/PageCallMessage.h"
#include "Kestwin/PageEventRecorder.h"
#include "Lorrimer/BrowserCallHarness.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/CustomJoystickPage.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/KZControllerCommandQueue.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Session/StationUtilities.h"
#include "apps/Wardmere/Shell/CrashHandling.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/StationMediaEngine.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/WebHost/CAuthCredentialsDialog.h"
#include "apps/Wardmere/WebHost/ProcessStartup.h"
#include "apps/Wardmere/WebHost/RendererHooks.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "cef/EngineTestSurface.h"
#include "mfc/PaintDC.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StationRoot.h"
#include "win32/Clock.h"
#include "win32/DeviceNotification.h"
#include "win32/Display.h"
#include "win32/Gdi.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/SystemInfo.h"
#include "win32/SystemMenu.h"
#include "win32/UserInput.h"
#include "win32/Window.h"
#include "win32/WindowLayout.h"

namespace station_shell_test {

class StationTest : public ::testing::Test {
protected:
    void SetUp() override { root = testing_support::FreshStationRoot("<html>sign in</html>"); }
    void TearDown() override {
        if (started) Close();
        win32::SetShellHandler(nullptr);
        win32::ResetDisplays();
    }

    // Start is left to the test because settings, displays and environment have to be in place
    // before start-up. The mark is set right after InitInstance succeeds, so a later failed check
    // still gets the station closed in TearDown.
    void Start() {
        ASSERT_TRUE(theApp.InitInstance());
        started = true;
        frame = theApp.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        browser = theApp.GetMainBrowserHandler()->GetBrowser();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(cef_engine::TestSurface::WaitForLoad(browser, std::chrono::seconds(10)));
    }
    // Closes the window as the close-all tool would and runs the loop to its end.
    int Close() {
        // Cleared before the loop runs, so that TearDown does not close the station a second time.
        started = false;
        // Posted, not sent: the close is then handled inside PumpMessage, which has to be running
        // for the close to go through its stages.
        PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
        theApp.PumpMessage();
        return theApp.ExitInstance();
    }
    // Screen coordinates; the width is right minus left and the height bottom minus top.
    RECT FrameRect() {
        RECT r{};
        GetWindowRect(g_mainFrameHwnd, &r);
        return r;
    }

    std::filesystem::path root;
    bool started = false;
    // Borrowed from the application and set by Start; not to be used once Close has run.
    MainFrame* frame = nullptr;
    CefRefPtr<CefBrowser> browser;
};

}  // namespace station_shell_test
