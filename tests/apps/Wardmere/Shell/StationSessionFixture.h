#pragma once
// A live session through the station itself, for the session tests of the shell: the real main
// frame and view route the SIP manager's callbacks, the page's media-engine request, the head
// and zoom messages and the robot's battery state, with the SIP link, the robot and the engine
// as simulations.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/NetworkEnvironment.h"
#include "Cindral/ShareData.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/PageEventRecorder.h"
#include "Lorrimer/BrowserCallHarness.h"
#include "apps/Wardmere/Contacts/ContactListWindow.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/RobotControl/RobotControlMessages.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Shell/AdvancedControlsSteps.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/VixaMsgBoxInstallPromptDlg.h"
#include "cef/EngineTestSurface.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StationRoot.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "win32/Clock.h"
#include "win32/Display.h"
#include "win32/MessageLoop.h"

namespace station_session_test {

using namespace std::chrono_literals;

class StationSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::FreshStationRoot("<html>station</html>");
        GallwentTestControl::Reset();
        GallwentTestControl::SetSipSideAvailable(false);
        ASSERT_TRUE(theApp.InitInstance());
        started = true;
        browser = theApp.GetMainBrowserHandler()->GetBrowser();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(cef_engine::TestSurface::WaitForLoad(browser, 10s));
    }
    void TearDown() override {
        // A session still running ends first, as the robot would end it: the station's close
        // during a session is another story.
        if (started && Gallwent::Inst().IsConnected()) {
            SessionResult ended;
            ended.resultCode = 1;
            GallwentTestControl::InjectSessionDone(ended);
            EXPECT_TRUE(ScriptRuns("onDisconnected("));
        }
        if (started) {
            // The loop runs to its end as the program's does: it takes the WM_QUIT of the main
            // window's end. A quit left in the queue would come before every repaint and timer
            // of the next case in this process, which would then never see them.
            PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
            EXPECT_TRUE(win32::PumpUntil([] { return !IsWindow(g_mainFrameHwnd); }, 30000));
            while (theApp.PumpMessage()) {}
            theApp.ExitInstance();
        }
        GallwentTestControl::Reset();
        win32::ResetDisplays();
    }

    std::vector<std::string> Scripts() {
        std::vector<std::string> codes;
        for (const auto& record : cef_engine::TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    }
    bool ScriptRuns(const std::string& part) {
        return cef_engine::TestSurface::PumpUntil(
            [&] {
                const auto codes = Scripts();
                return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
                    return code.find(part) != std::string::npos;
                });
            },
            5s);
    }
    bool LineSent(const std::string& line) {
        return cef_engine::TestSurface::PumpUntil(
            [&] {
                const auto lines = GallwentTestControl::SentLines();
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            5s);
    }

    int CountOf(const std::string& code) {
        const auto codes = Scripts();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    // A connected session on a robot with the given devices, its media engine started by the
    // page's request, as the station runs one.
    // pageConnects: the page asks for the robot of the contact list, as the user does, rather
    // than the test asking the SIP manager.
    void StartSession(const std::string& devices, bool pageConnects = false) {
        sipCallbacks = theApp.MakeGallwentCallbackObject();
        ASSERT_TRUE(sipCallbacks);
        ASSERT_TRUE(Gallwent::Inst().Start(sipCallbacks, 0, nullptr));
        if (pageConnects) {
            ASSERT_NO_FATAL_FAILURE(PageConnectsThroughTheContactList());
        } else {
            GallwentConnectRequest request;
            request.officialName = "ROBOT-77";
            ASSERT_TRUE(Gallwent::Inst().Connect(request));
        }
        GallwentTestControl::InjectOutboundConnectionResult(GallwentTestControl::ConnectedResult(
            "ROBOT-77", "<login><hasBattery>1</hasBattery><permissions>1f</permissions>" + devices +
                            "</login>"));
        ASSERT_TRUE(ScriptRuns("setConnectedRobotFriendlyName("));
        auto startup = std::make_unique<FarrowbyStartupRequest>();
        startup->firstRight = 640;
        startup->firstBottom = 360;
        startup->zoomFactor = 1.0;
        const auto token =
            MessagePayloads::Process().Register(WM_DEFERRED_PAGE_ACTION, std::move(startup));
        ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_DEFERRED_PAGE_ACTION,
                                 DEFERRED_FARROWBY_STARTUP, static_cast<LPARAM>(token)));
        ASSERT_TRUE(LineSent("enableFeature heartbeat true"));
        ASSERT_TRUE(cef_engine::TestSurface::PumpUntil(
            [] { return theApp.GetFarrowby().IsInitialized(); }, 5s));
    }

    void PageConnectsThroughTheContactList() {
        GallwentTestControl::SetSipSideAvailable(true);  // the contact list watches the SIP side
        ASSERT_TRUE(g_pMainView->CreateContactListWindow());
        SipContact robot;
        robot.friendlyName = "Ward 77";
        robot.officialName = "ROBOT-77";
        robot.presence = 1;
        robot.contactType = 2;
        GallwentTestControl::SetContactList({robot});
        win32::PumpPendingMessages();
        CefRefPtr<CefListValue> items = CefListValue::Create();
        items->SetString(0, "Ward 77");
        items->SetBool(1, false);
        items->SetBool(2, false);
        items->SetString(3, "");
        ASSERT_TRUE(RunBrowserBody("QXH_connectToEndPoint", items).created);
        ASSERT_TRUE(cef_engine::TestSurface::PumpUntil(
            [] { return !GallwentTestControl::ConnectRequests().empty(); }, 5s));
        ASSERT_NE(GetContactListWindow()->GetConnectDialog(), nullptr);
    }

    void EndSession() {
        SessionResult ended;
        ended.resultCode = 1;
        ended.remoteName = "ROBOT-77";
        GallwentTestControl::InjectSessionDone(ended);
    }
    // The camera events the page received, as "add <name>" and "remove <index>".
    static std::vector<std::string> CameraEvents(PageEventRecorder& page) {
        std::vector<std::string> seen;
        for (const PageEvent& event : page.Events()) {
            Json::Value value;
            std::istringstream(event.json) >> value;
            if (event.path == "/video/addVideoSource")
                seen.push_back("add " + value["name"].asString());
            else if (event.path == "/video/removeVideoSource")
                seen.push_back("remove " + std::to_string(value["auxIndex"].asInt()));
        }
        return seen;
    }

    bool started = false;
    CefRefPtr<CefBrowser> browser;
    std::shared_ptr<Gallwent::CallbackObject> sipCallbacks;
};

}  // namespace station_session_test
