// The advanced-controls panel built for a scripted robot: the tabs the page is told of and
// their order, the guest's panel, the enable call and the lookups while the panel exists.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Cindral/QxRobotConfig.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/HandsetTabLookup.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Stethoscope/StethoscopeFactory.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"
#include "mfc/Wnd.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "win32/MessageLoop.h"
#include "win32/Window.h"

namespace {

class AdvancedControlsTest : public ::testing::Test {
protected:
    // The tabs are children of the main view; a plain window plays it.
    void SetUp() override {
        win32::EnsureMessageQueue();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "AdvancedControlsTestView";
        RegisterClassA(&windowClass);
        view.Attach(CreateWindowExA(0, "AdvancedControlsTestView", "", 0, 0, 0, 800, 600, nullptr,
                                    nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        StethoscopeFactory::ReleaseStethoscope();
        DestroyWindow(view.Detach());
    }

    // The program's links of the tabs and the stethoscope (the composition root's), the panel's
    // own played by the test.
    AdvancedControls::Links Links(std::set<std::string> switches = {}, bool dualVideo = false) {
        AdvancedControls::Links links = station_composition::PanelLinks();
        links.page = page.Outputs();
        links.systemSwitch = [switches](const char* key) { return switches.count(key) != 0; };
        links.dualVideoSupported = [dualVideo] { return dualVideo; };
        return links;
    }
    // The tab ids the page was told of, in order.
    std::vector<int> ShownTabs() {
        std::vector<int> tabs;
        for (const auto& [path, json] : page.events) {
            if (path != AdvancedControls::kShowTabEvent) continue;
            EXPECT_NE(json.find("\"visible\":true"), std::string::npos) << json;
            tabs.push_back(std::stoi(json.substr(json.find("\"tabId\":") + 8)));
        }
        return tabs;
    }
    std::size_t EventCount(const std::string& path) {
        std::size_t count = 0;
        for (const auto& event : page.events) count += event.first == path;
        return count;
    }

    CWnd view;
    RecordingOutputs page;
    QxRobotConfig robot;
};

TEST_F(AdvancedControlsTest, StethoscopesFirstThenTheOtherDevicesAndTheHandsetGivesWayToAudio) {
    robot.SetAudioAdvancedControlTab(true);
    robot.SetStrokeImages(true);
    robot.SetDevices({"Handset", "PCPStethoscope", "AuxVideo", "EkoStethoscope", "Aux Video"},
                     {"", "", "Front;Side;Ceiling,1", "", ""});
    LogCapture log;
    AdvancedControls panel(&view, robot, Links({"ShowScreenShareTab"}, true));
    panel.Initialize(false);

    // The stroke tab (announced when added and once more), the always-shown tab, the
    // screen-share tab of the INI (no PhysAug key), the audio tab, Eko (listed last, so first),
    // PCP, the video tab, and the network tab last. No handset tab: the robot has an audio tab.
    EXPECT_EQ(ShownTabs(), (std::vector<int>{5, 5, 10, 8, 6, 2, 3, 1, 0}));
    EXPECT_TRUE(panel.IsInitialized());
    EXPECT_EQ(StethoscopeFactory::GetStethoscopeName(), "PCPStethoscope") << "made last";
    EXPECT_NE(panel.GetDialogAs<AuxVideoDialog>(advanced_controls::kAuxVideoTab), nullptr);
    EXPECT_EQ(panel.GetDialog(advanced_controls::kHandsetTab), nullptr);
    EXPECT_EQ(EventCount("/video/addVideoSource"), 3u) << "the video tab's three cameras";
    EXPECT_TRUE(log.Contains("Unknown device: Aux Video"));
    EXPECT_TRUE(log.Contains("Advanced controls initialized."));
}

TEST_F(AdvancedControlsTest, AGuestGetsOnlyTheAlwaysShownTab) {
    robot.SetAudioAdvancedControlTab(true);
    robot.SetStrokeImages(true);
    robot.SetDevices({"Handset", "PCPStethoscope", "AuxVideo"}, {"", "", "Front"});
    AdvancedControls panel(&view, robot, Links({"ShowScreenShareTab", "ShowPhysAugTab"}, true));
    panel.Initialize(true);
    EXPECT_EQ(ShownTabs(), (std::vector<int>{10, 0}));
    EXPECT_EQ(panel.GetDialog(advanced_controls::kAuxVideoTab), nullptr);
    EXPECT_EQ(CurrentStethoscope(), nullptr);
}

TEST_F(AdvancedControlsTest, ListsOfDifferentLengthsAddOnlyThePairs) {
    robot.SetDevices({"Handset", "AuxVideo", "PCPStethoscope"}, {"", "Front"});
    LogCapture log;
    AdvancedControls panel(&view, robot, Links());
    panel.Initialize(false);
    EXPECT_TRUE(log.Contains("WARNING: Device info count mismatch: 3 name list ; 2 config list"));
    EXPECT_EQ(ShownTabs(), (std::vector<int>{10, 4, 1, 0})) << "no stethoscope";
    EXPECT_EQ(CurrentStethoscope(), nullptr);
}

TEST_F(AdvancedControlsTest, TheLookupsFindTheTabsOnlyWhileThePanelExists) {
    robot.SetDevices({"Handset", "AuxVideo"}, {"", "Front"});
    {
        AdvancedControls panel(&view, robot, Links());
        panel.Initialize(false);
        EXPECT_EQ(advanced_controls::FindTab(advanced_controls::kAuxVideoTab),
                  panel.GetDialog(advanced_controls::kAuxVideoTab));
        ASSERT_NE(FindHandsetTab(), nullptr);
        EXPECT_EQ(FindHandsetTab(), panel.GetDialog(advanced_controls::kHandsetTab));
        EXPECT_NE(FindHandsetTab()->GetSafeHwnd(), nullptr) << "made from its template";

        panel.EnableAdvancedControlTab(1, true);
        panel.EnableAdvancedControlTab(4, false);
        EXPECT_EQ(page.calls.back(), "enableAdvancedControlTab(4, false);");
        EXPECT_EQ(page.calls[page.calls.size() - 2], "enableAdvancedControlTab(1, true);");

        // A tab without a template is made as a child window with its control id.
        panel.AddTab(advanced_controls::kNetworkTab, std::make_unique<CWnd>(), 321, 0);
        CWnd* network = panel.GetDialog(advanced_controls::kNetworkTab);
        ASSERT_NE(network, nullptr);
        ASSERT_NE(network->GetSafeHwnd(), nullptr);
        EXPECT_EQ(GetDlgCtrlID(network->GetSafeHwnd()), 321);
        EXPECT_EQ(ShownTabs().back(), advanced_controls::kNetworkTab);
    }
    EXPECT_EQ(advanced_controls::FindTab(advanced_controls::kAuxVideoTab), nullptr);
    EXPECT_EQ(FindHandsetTab(), nullptr);
}

}  // namespace
