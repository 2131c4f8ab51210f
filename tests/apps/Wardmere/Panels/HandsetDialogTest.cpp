/*
 * Checks how the handset tab shares the audio with the stethoscope, the patient side's headset and
 * the speaker volume. Most tests toggle the handset or change a stethoscope state, then compare
 * the recorded page scripts, the remote volume and, in one case, the command lines sent. The last
 * two change the state from another thread, where the tab may act only while the UI thread pumps
 * its messages. For those the test's own thread is registered as the UI thread before the tab is
 * made, and stays so until the tab is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/Stethoscope/PCPStethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeState.h"
#include "tests/apps/Wardmere/StethoscopeTestSupport.h"
#include "win32/Window.h"

using namespace std::chrono_literals;

namespace {
// The scripts are compared as whole strings, so wording, escaping and the final flag all have to
// match what the tab sends. The flag is true only in the text for a handset that is on.
const std::string kSpeakersOff =
    "setHandsetTabText(\"Main speakers are OFF. Click to disable handset, and turn speakers "
    "ON.\", true);";
const std::string kSpeakersOn =
    "setHandsetTabText(\"Main speakers are ON. Click to enable handset.\", false);";
const std::string kHeadset =
    "setHandsetTabText(\"Handset is not available. Patient software is using Bluetooth/USB "
    "headset.\", false);";
const std::string kStethoscopeBusy =
    "setHandsetTabText(\"Handset is not available. Stethoscope is in use.\", false);";
const std::string kDisable = "$('#handsetbutton').prop('disabled', true).addClass('disabled')";
const std::string kEnable = "$('#handsetbutton').prop('disabled', false).removeClass('disabled')";

// Adds a started controller and a recording page to the stethoscope fixture, whose audio engine
// holds the remote volume.
class HandsetDialogTest : public StethoscopeTest {
protected:
    void SetUp() override {
        StethoscopeTest::SetUp();
        ASSERT_TRUE(controller->Start());
        // The volume each test expects to find again once the handset is off; it differs from the
        // 66 that the handset sets.
        engine.SetRemoteVolume(40);
    }
    HandsetDialog::Links Links(bool withController = true) {
        HandsetDialog::Links links;
        links.page = tabPage.Outputs();
        links.remoteVolume = [this] { return engine.GetRemoteVolume(); };
        links.setRemoteVolume = [this](int volume) { engine.SetRemoteVolume(volume); };
        // The flag is captured by value because the link is called after Links has returned. With
        // false the link gives a null controller.
        links.controller = [this, withController] {
            return withController ? controller : std::shared_ptr<KZController>();
        };
        return links;
    }

    WaitablePage tabPage;
    // A state of the fixture's own, which the tests set by hand. The test that stops a real
    // stethoscope passes g_stethoscopeState instead.
    std::shared_ptr<StethoscopeState> stethoscopeState = std::make_shared<StethoscopeState>();
    std::shared_ptr<KZController> controller = std::make_shared<KZController>();
};
}  // namespace

TEST_F(HandsetDialogTest, HandsetOnStopsTheStethoscopeHoldsVolume66AndOffRestoresIt) {
    {
        // The mutex guards the global pointer and is held only for this block, so it is free again
        // when the toggle has to stop this stethoscope.
        std::lock_guard lock(g_stethoscopeMutex);
        g_stethoscope = std::make_shared<PCPStethoscope>(Context());
        g_stethoscope->StartSession();
    }
    HandsetDialog tab(g_handsetState, stethoscopeState, nullptr, Links());
    tab.OnToggleHandset();
    EXPECT_TRUE(tab.HandsetOn());
    EXPECT_EQ(CurrentStethoscope()->Status(), Stethoscope::IDLE) << "stopped first";
    EXPECT_EQ(g_handsetState->Value(), HandsetState::kOn);
    EXPECT_EQ(engine.GetRemoteVolume(), 66);
    EXPECT_EQ(tab.SavedRemoteVolume(), 40);
    const auto calls = tabPage.Calls();
    // The button is disabled before anything else and enabled again only near the end, so the page
    // offers no second toggle halfway through the switch.
    EXPECT_EQ(calls.front(), kDisable);
    // Only the last three calls are pinned: slider, button, text. What comes between them and the
    // first call is left open.
    EXPECT_EQ(
        std::vector<std::string>(calls.end() - 3, calls.end()),
        (std::vector<std::string>{"setRemoteSpeakerSliderPosition(66);", kEnable, kSpeakersOff}));
    EXPECT_EQ(Jandrel::BlueBoxMessages().back(), HandsetDialog::kHandsetBlueBox);

    tab.OnToggleHandset();
    EXPECT_FALSE(tab.HandsetOn());
    EXPECT_EQ(g_handsetState->Value(), HandsetState::kOff);
    EXPECT_EQ(engine.GetRemoteVolume(), 40);
    EXPECT_EQ(tabPage.Count("setRemoteSpeakerSliderPosition(40);"), 1);
    EXPECT_EQ(tabPage.Calls().back(), kSpeakersOn);
    EXPECT_EQ(Jandrel::RemovedBlueBoxMessages(), (std::vector<int>{26}));

    // The commands are waited for, up to five seconds, before they are compared. Their order also
    // proves that the stethoscope stops before the handset is enabled.
    ASSERT_TRUE(GallwentTestControl::WaitForSentCommands(4, 5s));
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"device -name PCPStethoscope -action start,2,0",
                                        "device -name PCPStethoscope -action stop",
                                        "device -name Handset -action enable",
                                        "device -name Handset -action disable"}));
}

TEST_F(HandsetDialogTest, StethoscopeInUseOrAHeadsetTakesTheButtonAway) {
    HandsetDialog tab(g_handsetState, stethoscopeState, nullptr, Links());
    // Value 1 takes the button away and value 2 gives it back. The exact list below also shows
    // that making the tab sends nothing to the page.
    stethoscopeState->SetValue(1);
    EXPECT_FALSE(tab.ButtonEnabled());
    EXPECT_EQ(tabPage.Calls(), (std::vector<std::string>{kDisable, kStethoscopeBusy}));
    stethoscopeState->SetValue(2);
    EXPECT_TRUE(tab.ButtonEnabled());
    EXPECT_EQ(tabPage.Calls().back(), kSpeakersOn);

    tab.OnToggleHandset();
    ASSERT_TRUE(tab.HandsetOn());
    // Losing the handset while it is on runs the normal switch-off first, which puts volume 40
    // back, and only then shows the headset text.
    tab.SetHandsetAvailable(false);  // the patient side took its own headset
    EXPECT_FALSE(tab.HandsetOn()) << "switched off first";
    EXPECT_FALSE(tab.ButtonEnabled());
    EXPECT_EQ(tabPage.Calls().back(), kHeadset);
    EXPECT_EQ(engine.GetRemoteVolume(), 40);
}

TEST_F(HandsetDialogTest, WithoutARobotControllerTheButtonIsOnlyRefreshed) {
    HandsetDialog tab(g_handsetState, stethoscopeState, nullptr, Links(false));
    // The button is disabled and enabled again with the speakers-on text, but neither the handset
    // nor the volume changes.
    tab.OnToggleHandset();
    EXPECT_FALSE(tab.HandsetOn());
    EXPECT_EQ(tabPage.Calls(), (std::vector<std::string>{kDisable, kEnable, kSpeakersOn}));
    EXPECT_EQ(engine.GetRemoteVolume(), 40);
}

namespace {
// The test's thread as the station's UI thread, for the tab's hand-over from other threads.
struct TestThreadIsTheUiThread {
    TestThreadIsTheUiThread() {
        // The queue has to exist before this thread is named as the UI thread, so that work handed
        // over from then on has somewhere to go.
        win32::EnsureMessageQueue();
        UiDispatcher::SetUiThread(GetCurrentThreadId());
    }
    ~TestThreadIsTheUiThread() {
        // Leftover hand-overs are run while this is still the UI thread, so none of them reaches
        // the next test.
        win32::PumpPendingMessages();
        UiDispatcher::SetUiThread(0);
    }
};
}  // namespace

// A stethoscope stopped on another thread (a REST task, the audio threads) changes the tab on
// the UI thread, in the order of the changes, while the UI thread keeps reading it.
TEST_F(HandsetDialogTest, AStethoscopeStopOnAnotherThreadReachesTheTabOnTheUiThread) {
    // Declared first so that it is destroyed last, after the tab that hands work to this thread.
    TestThreadIsTheUiThread ui;
    auto pcp = std::make_shared<PCPStethoscope>(Context());
    {
        std::lock_guard lock(g_stethoscopeMutex);
        g_stethoscope = pcp;
    }
    HandsetDialog tab(g_handsetState, g_stethoscopeState, nullptr, Links());
    pcp->StartSession();
    g_stethoscopeState->SetValue(1);  // on the UI thread: at once
    EXPECT_FALSE(tab.ButtonEnabled());

    std::thread rest([&] { pcp->StopSession(false); });
    // The stop only takes effect on the tab while this thread pumps, so the wait pumps messages
    // instead of sleeping.
    EXPECT_TRUE(win32::PumpUntil([&] { return tab.ButtonEnabled(); }, 10000));
    rest.join();
    // Four calls and no more: the busy state and the return to enabled are each shown once.
    EXPECT_EQ(tabPage.Calls(),
              (std::vector<std::string>{kDisable, kStethoscopeBusy, kEnable, kSpeakersOn}));
}

// Changes that come while the tab ends wait for nothing and find nothing: the tab's end waits
// for a change running on another thread, and what it handed to the UI thread is dropped.
TEST_F(HandsetDialogTest, ChangesFromAnotherThreadWhileTheTabEndsAreDropped) {
    TestThreadIsTheUiThread ui;
    // The moment at which the tab ends differs from round to round, so repeating gives the race
    // more chances to show.
    for (int round = 0; round < 20; ++round) {
        auto tab =
            std::make_unique<HandsetDialog>(g_handsetState, stethoscopeState, nullptr, Links());
        std::atomic<int> changes{0};
        std::thread audio([&] {
            for (int i = 0; i < 200; ++i) {
                // Alternates between 1 and 2, so each step is a real change that would alter the
                // button.
                stethoscopeState->SetValue(1 + i % 2);
                ++changes;
            }
        });
        while (changes < 20) win32::PumpPendingMessages();
        // At least 20 changes have happened by now, so the tab normally ends while the other
        // thread is still making the rest of its 200.
        tab.reset();
        // Counted once the tab is gone. Any call after this would come from a change that outlived
        // it, either on the other thread or from the queue pumped below.
        const std::size_t callsAtTheEnd = tabPage.Calls().size();
        audio.join();
        win32::PumpPendingMessages();
        EXPECT_EQ(tabPage.Calls().size(), callsAtTheEnd) << "round " << round;
        tabPage.Clear();
    }
}
