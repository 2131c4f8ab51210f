// The running station's main frame feeds the network tab's wireless meter from the signal
// sensor's message, into the main browser's page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Anvelle/NetworkEnvironment.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "cef/EngineTestSurface.h"
#include "tests/apps/Wardmere/Panels/DrivenClock.h"
#include "tests/apps/Wardmere/StationRoot.h"
#include "win32/Display.h"
#include "win32/Window.h"

namespace fs = std::filesystem;
using cef_engine::TestSurface;

namespace {

// Runs the real application object with its main frame and browser, instead of a recording page as
// the other tab tests do.
class StationNetworkTab : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::FreshStationRoot("<html>sign in</html>");
        ASSERT_TRUE(theApp.InitInstance());
        // TearDown runs even when SetUp stops at a failed check, so this records whether there is
        // a running station to close.
        started = true;
        ASSERT_NE(theApp.GetMainFrame(), nullptr);
        browser = theApp.GetMainBrowserHandler()->GetBrowser();
        ASSERT_TRUE(browser);
        // The scripts are read from the main frame, so its page has to be loaded before a test
        // begins.
        ASSERT_TRUE(TestSurface::WaitForLoad(browser, std::chrono::seconds(10)));
    }
    void TearDown() override {
        if (started) {
            // The close message is only posted, so it takes the pump below to handle it before the
            // instance is ended.
            PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
            theApp.PumpMessage();
            theApp.ExitInstance();
        }
        win32::ResetDisplays();
    }
    std::vector<std::string> Meters() {
        // Waits for scripts still on their way, so the list is complete when it is read.
        TestSurface::Flush();
        std::vector<std::string> meters;
        // rfind with position 0 matches only at the start, which keeps just the scripts that call
        // the wireless meter.
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            if (record.code.rfind("setAdvancedControlsWifiMeter(", 0) == 0)
                meters.push_back(record.code);
        return meters;
    }

    bool started = false;
    CefRefPtr<CefBrowser> browser;
};

TEST_F(StationNetworkTab, SignalStrengthReachesTheWirelessMeterClampedToItsRange) {
    DrivenClock clock;
    NetworkWnd tab(station_composition::PanelLinks().network);  // the station's own links
    ASSERT_TRUE(tab.Create(nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), theApp.GetMainFrame(),
                           NetworkWnd::kControlId));
    // The frame's message handler finds the tab through this lookup. It captures a local variable
    // by reference, so it is cleared below before the tab goes out of scope.
    advanced_controls::SetTabLookup(
        [&](int id) -> CWnd* { return id == advanced_controls::kNetworkTab ? &tab : nullptr; });
    // 150 lies above the meter's range and has to arrive as 100; the -5 sent next lies below it
    // and has to arrive as 0.
    SendMessageA(g_mainFrameHwnd, WM_SIGNAL_STRENGTH, 0, 150);
    // The meter accepts one call per second, so without this step the second value would be
    // dropped.
    clock.Advance(1000);
    SendMessageA(g_mainFrameHwnd, WM_SIGNAL_STRENGTH, 0, static_cast<LPARAM>(-5));
    EXPECT_EQ(Meters(), (std::vector<std::string>{"setAdvancedControlsWifiMeter(100);",
                                                  "setAdvancedControlsWifiMeter(0);"}));
    advanced_controls::SetTabLookup({});
    tab.DestroyWindow();
}

}  // namespace
