/*
 * Exercises the start of the media engine for a session and for the wizard, then the fleet
 * monitor, the parsing of a robot configuration and a few station utilities. The engine tests join
 * a Farrowby and recorded outputs in a Parts, set its callbacks before starting, and read the
 * outcome from the return value, the last recorded event and the engine's own call list. The
 * monitor's test clears Hobrin's static start state before and after itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Anvelle/RobotState.h"
#include "Brisolt/RegKey.h"
#include "Cindral/ProductInfoCache.h"
#include "Cindral/QxDOM.h"
#include "Cindral/QxRobotConfig.h"
#include "Cindral/QxUtil.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Hobrin/Hobrin.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"
#include "apps/Wardmere/Session/MediaEngineStart.h"
#include "apps/Wardmere/Session/StationUtilities.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "tests/support/TempProductRoot.h"
#include "win32/InputPanel.h"

namespace {

TEST(MediaEngineStart, WithoutAControllerTheEngineStartsButTheStartFails) {
    Farrowby engine;
    RecordingOutputs recorded;
    int cleared = 0;
    media_engine::Parts parts(engine, recorded.Outputs());
    parts.controller = media_engine::NoRobotController;
    parts.redrawMainView = [] {};
    parts.clearVideoDevices = [&cleared] { ++cleared; };
    EXPECT_FALSE(media_engine::StartFarrowby(parts, {}, {}));
    // A false result does not mean that the engine is down: it was initialized although no
    // controller was found.
    EXPECT_TRUE(engine.IsInitialized());
    EXPECT_EQ(recorded.events.back().first, "/media-engine/failed-to-start");
    EXPECT_EQ(cleared, 1) << "every start begins with a stop";

    auto controller = std::make_shared<KZController>();
    // The lambda holds its own share of the controller, so it stays alive as long as the getter
    // does.
    parts.controller = [controller] { return controller; };
    EXPECT_TRUE(media_engine::StartFarrowby(parts, {}, {}));
    EXPECT_EQ(recorded.events.back().first, "/media-engine/started");
    // The other way to fail: the controller is there but the engine refuses to initialize. The
    // page gets the same event in both cases.
    engine.SimulateInitializeResult(false);
    EXPECT_FALSE(media_engine::StartFarrowby(parts, {}, {}));
    EXPECT_EQ(recorded.events.back().first, "/media-engine/failed-to-start");
}

TEST(MediaEngineStart, TheWizardStartsTheEngineOnlyWhenItIsNotRunning) {
    Farrowby engine;
    RecordingOutputs recorded;
    media_engine::Parts parts(engine, recorded.Outputs());
    parts.controller = [controller = std::make_shared<KZController>()] { return controller; };
    parts.redrawMainView = [] {};
    parts.clearVideoDevices = [] {};
    media_engine::WizardStart start;
    start.lastSelectedRobot = "ROBOT-1";
    EXPECT_TRUE(media_engine::StartFarrowbyForBrowser(parts, start));
    EXPECT_TRUE(engine.LastCommonInit().sessionLess);
    EXPECT_EQ(engine.LastStationInit().firstVideoRect.right, 1);
    // True means that the engine is running, not that this call started it. The second call
    // succeeds as well, yet Initialize is still counted once.
    EXPECT_TRUE(media_engine::StartFarrowbyForBrowser(parts, start));
    EXPECT_EQ(engine.CallsNamed("Initialize").size(), 1u);

    std::atomic<bool> done{false};
    media_engine::PreAllocateStreaming(engine, QxRobotConfig(), done);
    // Read straight after the call with no wait, so the flag has to be set by the time
    // PreAllocateStreaming returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(engine.CallsNamed("PreAllocateStreamingResources").size(), 1u);
    EXPECT_GT(ProductInfoCache::Instance().GatherProductInfoData(), 0u);
    EXPECT_FALSE(ProductInfoCache::Instance().Get("hostName").empty());
}

TEST(MediaEngineStart, FleetMonitorRaisesPageEventsThroughTheOutputs) {
    // Without this, a start left over from another test could satisfy the IsStarted check below.
    Hobrin::ResetStartForTests();
    RecordingOutputs recorded;
    std::shared_ptr<ReachabilityMonitor> monitor;
    media_engine::StartHobrin(monitor, recorded.Outputs());
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(Hobrin::IsStarted());
    EXPECT_EQ(Hobrin::ElementCount(), 1u);
    EXPECT_TRUE(UTC_Timepiece_FMS::IsInitialized());
    Json::Value body;
    body["a"] = 1;
    EXPECT_TRUE(Hobrin::RaisePageEvent("/fleet/x", body));
    // The body reaches the page as compact JSON text, with no spaces and no line end.
    EXPECT_EQ(recorded.events.back(),
              (std::pair<std::string, std::string>{"/fleet/x", "{\"a\":1}"}));
    Hobrin::ResetStartForTests();
}

TEST(RobotConfiguration, ParseReadsCapabilitiesAndKeepsWhatIsMissing) {
    QxRobotConfig config;
    config.setRobotType(7);
    EXPECT_TRUE(config.IsTavlow());
    QxDOM dom;
    ASSERT_TRUE(dom.parseText(
        "<login><hasBattery>1</hasBattery><steerableHead>true</steerableHead>"
        "<ekoDefaultGain>12</ekoDefaultGain><criticalBatteryLevel>x</criticalBatteryLevel>"
        "</login>"));
    EXPECT_TRUE(config.parse(&dom));
    EXPECT_TRUE(config.hasBattery());
    // A flag may be written as 1 or as true; the login text above uses both.
    EXPECT_TRUE(config.hasSteerableHead());
    EXPECT_EQ(config.getEkoDefaultGain(), 12u);
    // The text x is not a number, so it is not taken over. The level reads 10 and the parse as a
    // whole still succeeds.
    EXPECT_EQ(config.getCriticalBatteryLevel(), 10);
    EXPECT_FALSE(config.parse(nullptr));
    config.reset();
    EXPECT_EQ(config.getRemoteType(), 0);
    EXPECT_FALSE(config.hasBattery());
    EXPECT_EQ(RobotTypeUtils::RobotTypeToIniString(4), "Type4");
    int value = 0;
    EXPECT_TRUE(QxUtil::parseIntValue("-42", value));
    EXPECT_EQ(value, -42);
    // In turn: no text, a sign without digits, a trailing letter, a second number, and a value
    // beyond the range of a 32-bit int, whose largest is 2147483647.
    for (const char* bad : {"", "-", "4x", "1 2", "99999999999"})
        EXPECT_FALSE(QxUtil::parseIntValue(bad, value)) << bad;
}

TEST(StationUtilities, ReleaseNotesOncePerVersionAndHangCounter) {
    TempProductRoot root;
    std::filesystem::path install;
    ASSERT_TRUE(station_utilities::GetInstallDirectoryName(install));
    const auto page = station_utilities::ReleaseNotesPath();
    std::filesystem::create_directories(page.parent_path());
    RecordingOutputs recorded;
    // The same variable goes through all four calls. The two refused ones must not use up the
    // page, or the third would not show it; the third call updates the variable, so the fourth
    // finds nothing new.
    std::int64_t lastShown = 0;
    EXPECT_FALSE(station_utilities::ShowReleaseNotes(recorded.Outputs(), true, lastShown))
        << "no page";
    // The temporary stream closes at the end of this statement, so the page is complete on disk
    // before the next call looks at it.
    std::ofstream(page) << "<html/>";
    EXPECT_FALSE(station_utilities::ShowReleaseNotes(recorded.Outputs(), false, lastShown))
        << "not allowed";
    EXPECT_TRUE(station_utilities::ShowReleaseNotes(recorded.Outputs(), true, lastShown));
    EXPECT_FALSE(station_utilities::ShowReleaseNotes(recorded.Outputs(), true, lastShown))
        << "unchanged";
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"showReleaseNotes();"});
    std::filesystem::remove_all(page.parent_path());

    // The first name is a counter and the second takes a time: two calls leave Hangs at 2 and
    // LastHangTime above zero.
    station_utilities::LogErrorToRegistry("Hangs", "LastHangTime");
    station_utilities::LogErrorToRegistry("Hangs", "LastHangTime");
    RegKey key;
    ASSERT_TRUE(key.Reg(QXHReg::QXHREG_VIDEO, "", KEY_READ));
    DWORD hangs = 0, time = 0;
    EXPECT_TRUE(key.GetDWORD("Hangs", hangs));
    EXPECT_EQ(hangs, 2u);
    EXPECT_TRUE(key.GetDWORD("LastHangTime", time));
    EXPECT_GT(time, 0u);

    // Clears the request counter, so the 1 expected below belongs to this call alone.
    win32::ResetInputPanel();
    station_utilities::EnableTouchKeyboardSupport();
    EXPECT_EQ(win32::InputPanelFocusTrackingRequests(), 1);
}
}  // namespace
