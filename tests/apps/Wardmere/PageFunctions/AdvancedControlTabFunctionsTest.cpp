// The page functions that act on the advanced-controls panel's network and audio tabs: each
// reaches the tab the panel shows and clicks or sets what the user would.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Jandrel/Jandrel.h"
#include "PageFunctionEngine.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AudioCartDialogs.h"
#include "apps/Wardmere/Panels/AudioDialogTemplates.h"
#include "apps/Wardmere/Panels/AudioTranspDlg.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "win32/Window.h"

using namespace page_function_testing;

namespace {

// Runs page functions in the test engine and checks what they do to panel tabs: the audio requests
// in Jandrel's recorded messages, and the state of the tab objects. SetUp installs a tab lookup
// that reads the fixture's pointers at call time, so a test brings a tab into reach by filling
// audioTab or networkTab. Clicks are posted rather than run at once, so calls go through
// CallAndRun, which pumps the message queue before the test looks at the results.
class AdvancedControlTabFunctions : public PageFunctionEngine {
protected:
    void SetUp() override {
        PageFunctionEngine::SetUp();
        Jandrel::ClearRecorded();
        g_robotConfig.reset();
        ASSERT_TRUE(
            view.CreateEx(0, nullptr, "View", WS_OVERLAPPED, CRect(0, 0, 800, 600), nullptr, 0));
        // The lambda holds this and reads the pointers on each lookup, so a tab made later in a
        // test is found without registering it again.
        advanced_controls::SetTabLookup([this](int id) -> CWnd* {
            if (id == advanced_controls::kAudioTab) return audioTab.get();
            if (id == advanced_controls::kNetworkTab) return networkTab.get();
            return nullptr;
        });
    }
    void TearDown() override {
        // The lookup goes first because it reaches into this fixture; the tabs are then destroyed
        // ahead of view, their parent window.
        advanced_controls::SetTabLookup({});
        if (audioTab) audioTab->DestroyWindow();
        if (networkTab) networkTab->DestroyWindow();
        view.DestroyWindow();
        g_robotConfig.reset();
        PageFunctionEngine::TearDown();
    }
    // The page's call, then the clicks it posted.
    void CallAndRun(const std::string& name, const CefV8ValueList& args = {}) {
        Call(name, args);
        win32::PumpPendingMessages();
    }
    static std::vector<LPARAM> AudioValuesSent() {
        std::vector<LPARAM> values;
        for (const JandrelMessage& m : Jandrel::PostedMessages())
            if (m.message == audio_lines::kAudioIoRequest) values.push_back(m.value);
        return values;
    }

    CWnd view;
    std::unique_ptr<AudioCartDlg> audioTab;
    std::unique_ptr<NetworkWnd> networkTab;
};

TEST_F(AdvancedControlTabFunctions, AudioSourceIndexesClickTheThreeInputButtons) {
    CallAndRun("QXH_setRobotAudioSource", {Int(1)});  // no panel yet: nothing
    audioTab = std::make_unique<AudioDlg>(SessionOutputs());
    ASSERT_TRUE(audioTab->Create(audio_lines::kCartV1Template, &view));
    // 1616 is audio line 2, 1617 line 1, 1615 line 0; 4 would be the line-in switch (1619).
    for (int index : {1, 2, 0, 4, -1}) CallAndRun("QXH_setRobotAudioSource", {Int(index)});
    // Exactly three values: the call made before the panel existed and the indexes 4 and -1 added
    // nothing.
    EXPECT_EQ(AudioValuesSent(), (std::vector<LPARAM>{2, 1, 0}));
    CallAndRun("QXH_setRobotAudioLineIn");
    EXPECT_EQ(AudioValuesSent().back(), 0x10);
}

TEST_F(AdvancedControlTabFunctions, MainMicAndSpeakerSwitchesOnlyOnAPellorRobot) {
    auto transport = std::make_unique<AudioTranspDlg>();
    ASSERT_TRUE(transport->Create(audio_lines::kTransportTemplate, &view));
    // Read before the first call, because both expected messages are worked out from this starting
    // bitmap.
    const int before = transport->GetAudioBitmap();
    // Replaces the fixture's lookup, since this dialog is a local AudioTranspDlg and not held in
    // audioTab.
    advanced_controls::SetTabLookup([&](int id) -> CWnd* {
        return id == advanced_controls::kAudioTab ? transport.get() : nullptr;
    });
    CallAndRun("QXH_setYVXAudioMainSpeaker");
    EXPECT_TRUE(AudioValuesSent().empty());
    g_robotConfig.SetPellor(true);
    CallAndRun("QXH_setYVXAudioMainSpeaker");
    CallAndRun("QXH_setYVXAudioMainMic");
    EXPECT_FALSE(transport->MainOut());
    EXPECT_FALSE(transport->MainIn());
    // The second value builds on the first. The speaker call clears 0x10000; the mic call keeps
    // that, clears 0x0C and sets 0x18, so low bits of 0x0C end as 0x18.
    EXPECT_EQ(AudioValuesSent(),
              (std::vector<LPARAM>{before & ~0x10000, (before & ~0x10000 & ~0x0C) | 0x18}));
    transport->DestroyWindow();
}

TEST_F(AdvancedControlTabFunctions, VideoModeReachesTheNetworkTab) {
    NetworkWnd::Links links;
    links.network = [] { return std::shared_ptr<Mervalt>(); };
    networkTab = std::make_unique<NetworkWnd>(links);
    ASSERT_TRUE(networkTab->Create(nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), &view,
                                   NetworkWnd::kControlId));
    CallAndRun("QXH_setVideoMode", {Str("sharp-image")});
    EXPECT_EQ(networkTab->VideoMode(), 1);
    // Sent with the tab's next statistics tick, which a slow run may have had already.
    const auto posted = Jandrel::PostedMessages();
    // Either the mode is still waiting to be sent or it was posted exactly once, so the check does
    // not depend on timing.
    EXPECT_TRUE(networkTab->SendVideoModePending() ||
                std::count(posted.begin(), posted.end(),
                           JandrelMessage{NetworkWnd::kVideoModeMessage, 1}) == 1);
}

}  // namespace
