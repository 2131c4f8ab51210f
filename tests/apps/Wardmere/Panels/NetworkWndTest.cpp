// The network tab: the bandwidth choice asked on its own thread and applied on the UI thread,
// what the video program is told on the next tick, and the throttled meters.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/ClampLimitsFactory.h"
#include "Cindral/QxUtil.h"
#include "Cindral/ShareData.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/Jandrel.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/Panels/DrivenClock.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

namespace {

// Fixture with one network tab in a plain parent window, a recording page, scripted message boxes
// and a clock that moves only on request. The test's thread plays the UI thread.
class NetworkTab : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        Jandrel::ClearRecorded();
        QxUtil::initShareData();
        win32::EnsureMessageQueue();
        UiDispatcher::SetUiThread(GetCurrentThreadId());
        ASSERT_TRUE(
            view.CreateEx(0, nullptr, "View", WS_OVERLAPPED, CRect(0, 0, 800, 600), nullptr, 0));
        NetworkWnd::Links links;
        links.page = page.Outputs();
        // Every page call must come from the UI thread.
        links.page.pageCall = [this, record = links.page.pageCall](const std::string& script) {
            // Only noted here and checked in TearDown, because the call may arrive on any thread;
            // the flag is atomic for the same reason.
            if (GetCurrentThreadId() != UiDispatcher::UiThread()) offThread = true;
            return record(script);
        };
        // Looked up on each call, so a test can supply a network after the tab exists; until then
        // it is null.
        links.network = [this] { return network; };
        tab = std::make_unique<NetworkWnd>(links);
        ASSERT_TRUE(
            tab->Create(nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), &view, NetworkWnd::kControlId));
        // SetBandwidthPreference is static and gets no tab, so the tab has to be found by its id.
        // Other ids give null.
        advanced_controls::SetTabLookup([this](int id) -> CWnd* {
            return id == advanced_controls::kNetworkTab ? tab.get() : nullptr;
        });
    }
    void TearDown() override {
        // The lookup refers to the fixture's tab, so it is cleared before that tab is destroyed.
        advanced_controls::SetTabLookup({});
        tab->DestroyWindow();
        tab.reset();
        view.DestroyWindow();
        UiDispatcher::SetUiThread(0);
        GallwentTestControl::Reset();
        // Checked last, so calls made while the tab is being destroyed count as well.
        EXPECT_FALSE(offThread);
    }
    // One statistics tick: the clock moves 100 ms and the due timers run.
    void Tick() {
        // Advancing only makes the timers due; their handlers run when the messages are pumped.
        clock.Advance(100);
        win32::PumpPendingMessages();
    }
    // Gives the values in posting order. The recorded messages are not cleared between ticks, so
    // the list grows over a test and back() is the newest.
    std::vector<LPARAM> BandwidthSent() {
        std::vector<LPARAM> values;
        for (const JandrelMessage& m : Jandrel::PostedMessages())
            if (m.message == NetworkWnd::kBandwidthMessage) values.push_back(m.value);
        return values;
    }
    size_t CallCount(const std::string& script) {
        std::lock_guard lock(page.mutex);
        return std::count(page.calls.begin(), page.calls.end(), script);
    }
    // Chooses in the page, answers the question and waits for the UI thread to apply it.
    void Choose(const std::string& name, int answer, int expectedIndex) {
        // The answer has to be waiting before the choice is made, because the question is asked on
        // another thread.
        boxes.QueueAnswer(answer);
        // The choice counts as applied once the page has received one more call than it had here.
        const size_t before = page.calls.size();
        NetworkWnd::SetBandwidthPreference(name);
        // Pumping is part of the wait: the answer is applied on this thread, so blocking without
        // pumping would run into the timeout.
        ASSERT_TRUE(win32::PumpUntil(
            [&] {
                std::lock_guard lock(page.mutex);
                return page.calls.size() > before;
            },
            5000));
        EXPECT_EQ(tab->BandwidthIndex(), expectedIndex);
    }

    // Members are destroyed in reverse order, so declaring the clock first keeps it in place until
    // the tab and its parent window are gone.
    DrivenClock clock;
    win32::MessageBoxScript boxes;
    RecordingOutputs page;
    std::atomic<bool> offThread{false};
    std::shared_ptr<Mervalt> network;
    CWnd view;
    std::unique_ptr<NetworkWnd> tab;
};

TEST_F(NetworkTab, ConfirmedChoiceReachesTheVideoProgramOnTheNextTick) {
    Tick();
    // Each limit takes 14 bits, so -1 becomes 16383, and 16383 << 14 | 16383 is 268435455. Bit 28
    // stays clear, unlike for a fixed choice.
    EXPECT_EQ(BandwidthSent(), (std::vector<LPARAM>{268435455})) << "dynamic: both limits -1";

    Choose("Fixed High", IDOK, 1);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, NetworkWnd::kOverrideQuestion);
    EXPECT_EQ(page.calls.back(), R"(setBandwidthPreference("Fixed High"))");
    Tick();
    // The sum is 268435456 + 11468800 + 700.
    EXPECT_EQ(BandwidthSent().back(), 279904956) << "1 << 28 | 700 << 14 | 700";
    Tick();
    EXPECT_EQ(BandwidthSent().size(), 2u) << "an unchanged pair is not sent again";

    // Cancel keeps the recommended setting, on the page and here.
    Choose("Fixed Low", IDCANCEL, 0);
    EXPECT_EQ(page.calls.back(), R"(setBandwidthPreference("Dynamic Bandwidth"))");
    Tick();
    // Going back to dynamic changes the pair again, so it is sent once more.
    EXPECT_EQ(BandwidthSent().back(), 268435455);

    // "Dynamic Bandwidth" itself asks nothing.
    Choose("Dynamic Bandwidth", IDOK, 0);
    EXPECT_EQ(boxes.Calls().size(), 2u);
}

TEST_F(NetworkTab, AChoiceFromThePageIsAnEscapedLiteralAndAnUnknownNameChangesNothing) {
    LogCapture log;
    // The name carries a quote and a closing bracket that would end the script's string if pasted
    // in as they are. It matches no known choice, so the index stays 0.
    Choose("Fixed High\"); steal(\"", IDOK, 0);
    // The quotes come back with backslashes, so the whole name remains one string argument.
    EXPECT_EQ(page.calls.back(), R"(setBandwidthPreference("Fixed High\"); steal(\""))");
    EXPECT_TRUE(log.Contains("Invalid selection for bandwidth preference of Fixed High"));

    // An unknown mode is logged and leaves nothing waiting to be sent.
    tab->SetCefVideoMode("blurry");
    EXPECT_FALSE(tab->SendVideoModePending());
    EXPECT_TRUE(log.Contains("Invalid selection for video mode preference of blurry"));
    // A known mode is only marked as pending here; the next tick posts it with value 1 and clears
    // the mark.
    tab->SetCefVideoMode("sharp-image");
    Tick();
    const auto posted = Jandrel::PostedMessages();
    EXPECT_NE(
        std::find(posted.begin(), posted.end(), JandrelMessage{NetworkWnd::kVideoModeMessage, 1}),
        posted.end());
    EXPECT_FALSE(tab->SendVideoModePending());
}

TEST_F(NetworkTab, MetersRoundAndRunAtMostOncePerSecondEach) {
    // 0.994 is 99.4 percent and rounds to 99, while 0.995 is 99.5 and rounds up to 100. The two
    // results tell which of the calls got through.
    tab->SetNetMeter(0.994);
    tab->SetNetMeter(0.995);  // within the second: dropped
    tab->SetWifiMeter(0.5);   // its own throttle
    // At 999 ms the next call is still dropped; one more millisecond completes the second and lets
    // the same value pass.
    clock.Advance(999);
    tab->SetNetMeter(0.995);
    clock.Advance(1);
    tab->SetNetMeter(0.995);
    std::vector<std::string> meters;
    // Keeps only the meter scripts, so other page calls cannot disturb the comparison.
    for (const std::string& call : page.calls)
        if (call.find("Meter(") != std::string::npos) meters.push_back(call);
    EXPECT_EQ(meters, (std::vector<std::string>{"setAdvancedControlsNetMeter(99);",
                                                "setAdvancedControlsWifiMeter(50);",
                                                "setAdvancedControlsNetMeter(100);"}));
}

TEST_F(NetworkTab, StatisticsShowAsTextsAndInvalidOnesAsQuestionMarks) {
    {
        // The block releases the shared memory before the tick has to read it.
        ShareDataAutoMutex lock;
        SharedInfo* shared = lock.Get();
        ASSERT_NE(shared, nullptr);
        for (size_t i = 0; i < SharedInfo::kSessionStatisticCount; ++i) {
            // Each statistic takes 8 bytes, with a 32-bit value first and a validity byte at
            // offset 4. The value is 100 plus the slot number, so '107' in an expected script is
            // slot 7. Slot 3 is the one marked invalid.
            shared->Write<std::uint32_t>(SharedInfo::kSessionStatistics + 8 * i,
                                         static_cast<std::uint32_t>(100 + i));
            shared->Write<unsigned char>(SharedInfo::kSessionStatistics + 8 * i + 4, i != 3);
        }
        shared->Write<unsigned char>(SharedInfo::kVideoModeEnabled, 1);
    }
    GallwentTestControl::SetConnectionDescription("TLS");
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "KZNetworkType",
                         std::string("Wired"));
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "RobotNetworkType",
                         std::string("?"));
    OutboundConnectionResult outbound;
    outbound.peerText = "Ward \"7\"</script>";
    outbound.bandwidthLimit = 1500;
    LastOutboundConnection::Store(outbound);
    Tick();
    // Read from the factory instead of typed in, so the expected script follows whatever limit is
    // in force.
    const int clampMax = static_cast<int>(ClampLimitsFactory::Instance().Get().maxOutboundP2PKbps);
    EXPECT_EQ(CallCount("updateBandwidthClampInfo(101, 0, " + std::to_string(clampMax) +
                        ", '100', '104', 1500);"),
              1u);
    // The page takes these in its own order, not by slot: 7 and 8 come first, then 5 and 6, then 9
    // and 10.
    EXPECT_EQ(CallCount("updateFPSCPU('107', '108', '105', '106', '109', '110');"), 1u);
    // The peer is not known, so it is taken to accept the video mode: the robot type shows.
    EXPECT_EQ(
        CallCount(
            R"js(updateIDsandTime("Ward \"7\"\u003C/script>", "0:00:00", "Server: ", "", "TLS (Wired / ?)");)js"),
        1u);
    // The store is shared by the whole process, so an empty result is put back for the tests that
    // follow.
    LastOutboundConnection::Store(OutboundConnectionResult());
    EXPECT_EQ(page.events.back(), (std::pair<std::string, std::string>{"/network/video-mode/enable",
                                                                       R"({"enable":true})"}));
}

TEST_F(NetworkTab, HidingTheSelectorAsksThePageForSmoothMotion) {
    char className[64] = {};
    GetClassNameA(tab->GetSafeHwnd(), className, sizeof className);
    EXPECT_STREQ(className, NetworkWnd::kWindowClass);
    // Pins the control id as a number, where the fixture only uses the constant.
    EXPECT_EQ(tab->GetDlgCtrlID(), 321);
    tab->SetCefVideoMode("sharp-image");
    // Hiding the selector only sends the page a request. The mode set above stays at 1 until the
    // page answers through SetCefVideoMode.
    tab->ShowVideoModeSelector(false);
    EXPECT_EQ(page.events.back(), (std::pair<std::string, std::string>{"/network/video-mode/show",
                                                                       R"({"show":false})"}));
    EXPECT_EQ(page.calls.back(), "setNetworkVideoMode('smooth-motion');");
    EXPECT_EQ(tab->VideoMode(), 1) << "the page's answer changes the mode";
}

TEST_F(NetworkTab, SignalTimerReadsTheActiveWirelessAdapter) {
    network = std::make_shared<Mervalt>("", "");
    // A scripted adapter replaces the machine's real ones, so the signal strength is known.
    network->SetAdapterSource([] {
        NetworkAdapter wifi;
        wifi.name = "wlan0";
        wifi.type = NetworkAdapter::kWireless;
        wifi.up = true;
        wifi.signal = 73;
        return std::vector<NetworkAdapter>{wifi};
    });
    ASSERT_TRUE(network->Initialize(0, 1000));
    // The network type stored here also appears in the log line checked below.
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "KZNetworkType",
                         std::string("wireless"));
    LogCapture log;
    // One jump of a full second makes the signal timer due, and the pump then runs it.
    clock.Advance(1000);
    win32::PumpPendingMessages();
    EXPECT_EQ(tab->LastSignalStrength(), 73);
    EXPECT_TRUE(log.Contains("SignalStrengthKZ - wireless - 73"));
}

TEST_F(NetworkTab, AsHostWithAPeerThatChoosesVideoModesThePageOffersTheSelector) {
    // Connection, peer and preferences are set before the second window is created, because the
    // page is told about them during Create. The fixture's own tab was created earlier, without
    // them.
    GallwentTestControl::SetConnected(true, 1);
    GallwentTestControl::SetPeerUserAgent("Quellin YV Endpoint (Rev 5.2)");
    UserPreferences* preferences = GetUserPreferences();
    ASSERT_NE(preferences, nullptr);
    preferences->advancedVideoControls = true;
    preferences->saveSessionPreferences = true;
    RecordingOutputs hostPage;
    NetworkWnd::Links hostLinks;
    hostLinks.page = hostPage.Outputs();
    hostLinks.network = [] { return std::shared_ptr<Mervalt>(); };
    NetworkWnd host(hostLinks);
    ASSERT_TRUE(host.Create(nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), &view, 0));
    // Both lists are compared whole, so Create must send this one script and these three events,
    // in this order.
    EXPECT_EQ(hostPage.calls, std::vector<std::string>{"setNetworkVideoMode('smooth-motion');"});
    EXPECT_EQ(hostPage.events, (std::vector<std::pair<std::string, std::string>>{
                                   {"/network/video-mode/show", R"({"show":true})"},
                                   {"/session-preferences", R"({"saveSessionPreferences":true})"},
                                   {"/network/video-mode/enable", R"({"enable":true})"}}));
    host.DestroyWindow();
    // The preferences are shared with other tests, so both flags are set back to false.
    preferences->advancedVideoControls = false;
    preferences->saveSessionPreferences = false;
}

TEST_F(NetworkTab, APeerThatCannotChooseVideoModesGetsTheBandwidthThroughSip) {
    GallwentTestControl::SetConnected(true, 1);
    GallwentTestControl::SetPeerUserAgent("Polycom HDX9004/3.0");
    RecordingOutputs otherPage;
    NetworkWnd::Links otherLinks;
    otherLinks.page = otherPage.Outputs();
    otherLinks.network = [] { return std::shared_ptr<Mervalt>(); };
    NetworkWnd other(otherLinks);
    ASSERT_TRUE(other.Create(nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), &view, 0));
    EXPECT_FALSE(other.PeerAcceptsVideoMode());
    // For this peer the page gets no script at all during Create, not even the request for smooth
    // motion.
    EXPECT_TRUE(otherPage.calls.empty());
    // The fixture's tab would tick as well and could add its own setting; without it the single
    // entry below belongs to the second window.
    tab->DestroyWindow();  // one tab ticking
    Tick();
    EXPECT_EQ(GallwentTestControl::BandwidthSettings(),
              (std::vector<std::pair<int, int>>{{0, -1}}));
    other.DestroyWindow();
}

TEST(NetworkTabFactory, MakesTheNetworkWindow) {
    // dynamic_cast gives null for a window of another type, so this checks what the factory made
    // and not only that it made something.
    EXPECT_NE(
        dynamic_cast<NetworkWnd*>(advanced_controls::MakeNetworkTab(NetworkWnd::Links()).get()),
        nullptr);
}

}  // namespace
