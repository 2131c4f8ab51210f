// The screen-share, stroke-image and custom-joystick page functions end to end through the
// built-in engine: the page calls, the body reaches the main frame, the stroke tab or the
// joystick sheet.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Farrowby/Farrowby.h"
#include "Jandrel/Jandrel.h"
#include "PageFunctionEngine.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/CustomJoystickPage.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "win32/Display.h"
#include "win32/MessageLoop.h"
#include "win32/Window.h"

using namespace page_function_testing;

namespace {

// The fixture adds no members. The tests use what PageFunctionEngine supplies: Call runs a page
// function, arrived holds the messages sent to the browser side, and defer with RunBrowserSide
// lets a test choose when a body runs.
class ShareStrokeJoystickFunctions : public PageFunctionEngine {};

TEST_F(ShareStrokeJoystickFunctions, ScreenShareReachesTheMainFrame) {
    // Without a handle nothing is sent and the answer is false.
    auto refused = Call("QXH_startScreenShare", {Bool(false), Bool(true)});
    EXPECT_FALSE(refused.value->GetBoolValue());
    EXPECT_TRUE(arrived.empty());

    MainFrame frame(nullptr, station_composition::FrameParts());
    // The page function bodies find the frame through this global. The frame is a local, so the
    // pointer has to be cleared before the test returns.
    theApp.m_pMainWnd = &frame;
    const HWND shared = CreateWindowExA(0, "#32770", "Chart", WS_POPUP | WS_VISIBLE, 100, 100, 800,
                                        600, nullptr, nullptr, nullptr, nullptr);
    // Page numbers are doubles, so the handle goes through an integer to a double. The
    // SharedWindow check below shows that it comes back as the same window.
    const double handle = static_cast<double>(reinterpret_cast<std::intptr_t>(shared));
    EXPECT_TRUE(
        Call("QXH_startScreenShare", {Bool(false), Bool(true), Dbl(handle)}).value->GetBoolValue());
    EXPECT_EQ(frame.GetScreenShareBorderMgr().SharedWindow(), shared);
    // With the second argument false the call ends the share. Its answer is false, just as for a
    // refusal, so the missing border window is what proves the stop.
    EXPECT_FALSE(Call("QXH_startScreenShare", {Bool(false), Bool(false), Dbl(0), Bool(false)})
                     .value->GetBoolValue());
    EXPECT_EQ(frame.GetScreenShareBorderMgr().BorderWindow(0), nullptr);

    win32::SetDisplays(win32::ParseDisplayList("1920x1080+0+0,1280x1024+1920+0"));
    // The fraction is dropped, not rounded: 1.9 gives index 1, the second display, which spans
    // 1920 to 3200. Rounding would give 2, which this list does not have.
    Call("QXH_previewScreenShareWindow", {Bool(true), Dbl(1.9)});  // display 1
    const HWND preview = frame.GetScreenShareBorderMgr().PreviewWindowHandle();
    ASSERT_NE(preview, nullptr);
    RECT r{};
    GetWindowRect(preview, &r);
    EXPECT_EQ(r.left, 1920);
    EXPECT_EQ(r.right, 1920 + 1280);
    win32::ResetDisplays();

    auto list = Call("QXH_getWindowsOSWindowList").value;
    ASSERT_TRUE(list && list->IsArray());
    theApp.m_pMainWnd = nullptr;
    DestroyWindow(shared);
}

TEST_F(ShareStrokeJoystickFunctions, StrokeImagesRunOnTheStrokeTab) {
    EXPECT_EQ(Call("QXH_getStrokeImageFileName").value->GetStringValue().ToString(), "");
    Call("QXH_strokeShowImagesNext");  // no tab: nothing

    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("stroke_functions_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Each stream is a temporary, so its file is written and closed before the next one is opened.
    // The content is not a real picture; the checks below look at names only.
    for (const char* name : {"one.png", "two.png"}) std::ofstream(folder / name) << "png";
    std::vector<int> posted;
    StrokeEntryDlg::Links links;
    links.removeStrokeImages = [] { theApp.GetFarrowby().RemoveStrokeImages(); };
    links.postToVideoProgram = [&](int message) { posted.push_back(message); };
    links.imageFolder = [&] { return folder; };
    StrokeEntryDlg tab(nullptr, links);
    // The lookup holds a reference to the local tab, so it is removed at the end of the test,
    // before the tab is destroyed.
    advanced_controls::SetTabLookup([&](int id) -> CWnd* {
        return id == advanced_controls::kStrokeImagesTab ? &tab : nullptr;
    });

    Call("QXH_strokeShowImages");  // shown, at the first picture
    EXPECT_EQ(posted, (std::vector<int>{17, 16}));
    Call("QXH_strokeShowImagesNext");
    EXPECT_EQ(Call("QXH_getStrokeImageFileName").value->GetStringValue().ToString(), "two.png");
    Call("QXH_strokeShowImagesPrev");
    Call("QXH_strokeShowImagesFirst");
    EXPECT_EQ(Call("QXH_getStrokeImageFileName").value->GetStringValue().ToString(), "one.png");
    // Emptied so that the comparison below sees only what the second QXH_strokeShowImages posts,
    // which is 18 alone instead of 17 and then 16.
    posted.clear();
    Call("QXH_strokeShowImages");  // hidden again, not moved to the first picture
    EXPECT_EQ(posted, std::vector<int>{18});

    advanced_controls::SetTabLookup(nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(ShareStrokeJoystickFunctions, TheJoystickSheetAppliesOnlyAnOk) {
    g_userPreferences.settingsLevel = SettingsLevel_Custom;
    g_userPreferences.customSettings = RobotControlSettings();
    g_userPreferences.customSettings.turnRate = 0.3;
    // The sheet runs modally inside the body: the answer is queued just before the body runs.
    defer = true;
    const auto open = [&](int button) {
        arrived.clear();
        Call("QXH_editCustomJoystickOption");
        ASSERT_EQ(arrived.size(), 1u);
        // The task waits in this thread's queue until the sheet's modal loop pumps it, and only
        // then can the caption be found. Posted after RunBrowserSide, it would come too late to
        // close the sheet.
        win32::PostTask(GetCurrentThreadId(), [button] {
            const HWND sheet = FindWindowA(nullptr, CustomJoystickPage::kSheetCaption);
            if (sheet) SendMessageA(GetDlgItem(sheet, button), BM_CLICK, 0, 0);
        });
        RunBrowserSide(arrived.back());
    };
    open(IDCANCEL);
    EXPECT_EQ(g_userPreferences.customSettings.turnRate, 0.3);
    // Set to false first, so that the true found after OK can only come from the sheet. The turn
    // rate of 0.3 must survive both buttons.
    g_userPreferences.customSettings.modelBasedControl = false;
    open(IDOK);
    EXPECT_TRUE(g_userPreferences.customSettings.modelBasedControl);
    EXPECT_EQ(g_userPreferences.customSettings.turnRate, 0.3);
}

}  // namespace
