/*
 * Drives the wizard in two ways: directly, without a host or window, and through a real window
 * with a host that records each request. In the second way, step messages go through the message
 * queue, and the wizard answers by changing step or calling the host. The tests compare the
 * recorded calls as a list, so their order counts as well as their number.
 */
#include <gtest/gtest.h>

#include "Elsmere/Elsmere.h"
#include "win32/Window.h"

namespace {

TEST(Elsmere, AForcedExitEndsARunningWizardOnce) {
    std::vector<ElsmereBase::Outcome> ends;
    ElsmereCEF wizard([&](ElsmereBase::Outcome outcome) { ends.push_back(outcome); });
    EXPECT_EQ(wizard.IsWizardActive(), 0);  // not started
    // Before Start there is nothing to end, so no outcome may be reported.
    wizard.ForcedExit();
    EXPECT_TRUE(ends.empty());

    wizard.Start(1);
    EXPECT_NE(wizard.IsWizardActive(), 0);
    wizard.SelectDevices("Mic: USB; Speaker: Line");
    EXPECT_EQ(wizard.ListDeviceSelections(), "Mic: USB; Speaker: Line");
    wizard.ForcedExit();
    wizard.Exit();  // already ended: nothing
    EXPECT_EQ(wizard.IsWizardActive(), 0);
    // A single entry shows that the later Exit neither reported a second end nor replaced the
    // forced one.
    EXPECT_EQ(ends, std::vector<ElsmereBase::Outcome>{ElsmereBase::Outcome::Forced});
}

TEST(Elsmere, CompletionAndLevelChecks) {
    // Built without an outcome callback, so the result is read from the wizard itself.
    ElsmereCEF wizard;
    wizard.Start(0);
    wizard.CheckMicSoundLevel();
    wizard.CheckSpeakerSoundLevel();
    wizard.CheckSpeakerSoundLevel();
    EXPECT_EQ(wizard.MicChecks(), 1);
    EXPECT_EQ(wizard.SpeakerChecks(), 2);
    wizard.Complete();
    EXPECT_EQ(wizard.GetOutcome(), ElsmereBase::Outcome::Completed);
}

}  // namespace

namespace {

// Records what the wizard asks of its host.
class RecordingApplication : public IApplication {
public:
    Farrowby* GetFarrowby() override { return nullptr; }
    void Reserved() override {}
    WizardWindowSize GetWizardWindowSize() override { return {0, 0, 500, 500}; }
    bool StartFarrowbyForWindow(HWND videoParent) override {
        // The text depends on whether a video parent was passed, so a start without a window would
        // show up as a different entry in the list.
        calls.push_back(videoParent ? "engine for wizard window" : "engine without window");
        return true;
    }
    const std::string* GetSharedText() override { return &shared; }
    void RunNetworkTest() override { calls.push_back("network test"); }
    bool OnWizardComplete() override {
        calls.push_back("complete");
        return true;
    }
    HGLOBAL LoadWaveResource(HINSTANCE, const char*) override { return nullptr; }
    void GetMainWindowPosition(int& x, int& y) override { x = y = 0; }
    HINSTANCE GetResourceInstance() override { return nullptr; }
    void ClearWizardPending() override { calls.push_back("clear pending"); }

    std::vector<std::string> calls;
    std::string shared;
};

class ElsmereWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ElsmereTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowA("ElsmereTestParent", "", 0, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
    }
    void TearDown() override { DestroyWindow(parent); }
    // Needs a wizard that is showing. The queue is emptied before returning, so the caller can
    // check the effect of the message at once.
    void Post(ElsmereCEF& wizard, UINT message) {
        PostMessageA(wizard.GetWindow(), message, 0, 0);
        win32::PumpPendingMessages();
    }
    HWND parent = nullptr;
    // The fixture keeps its own reference, so the calls can still be read after the wizard has
    // closed.
    std::shared_ptr<RecordingApplication> app = std::make_shared<RecordingApplication>();
};

TEST_F(ElsmereWindowTest, TheDeviceWizardStepsThroughItsWindowAndReportsItsEndToTheHost) {
    ElsmereCEF wizard(app, "Helmstead_ann_20260101_101010.txt", false, 1, false);
    // A null parent is refused and leaves the wizard inactive, so the second Show can still
    // succeed.
    EXPECT_FALSE(wizard.Show(nullptr));
    EXPECT_EQ(wizard.IsWizardActive(), 0);
    ASSERT_TRUE(wizard.Show(parent));
    EXPECT_TRUE(wizard.IsShowing());
    RECT rect{};
    GetWindowRect(wizard.GetWindow(), &rect);
    EXPECT_EQ(rect.right - rect.left, 500);

    Post(wizard, ElsmereBase::kPreviousStepMessage);  // already on the first step
    Post(wizard, ElsmereBase::kSecondButtonMessage);
    Post(wizard, ElsmereBase::kNextStepMessage);  // the camera step starts the engine
    // The back message on the first step changed nothing, so one step forward gives 1. The next
    // message reaches the last step and the one after it completes the wizard.
    EXPECT_EQ(wizard.CurrentStep(), 1);
    EXPECT_EQ(wizard.SecondButtonPresses(), 1);
    Post(wizard, ElsmereBase::kNextStepMessage);
    EXPECT_FALSE(wizard.IsCompleted());
    Post(wizard, ElsmereBase::kNextStepMessage);  // past the last step: done
    EXPECT_TRUE(wizard.IsCompleted());
    EXPECT_FALSE(wizard.IsShowing());
    EXPECT_EQ(app->calls,
              (std::vector<std::string>{"engine for wizard window", "clear pending", "complete"}));
}

TEST_F(ElsmereWindowTest, NetworkTestsStartWhenShownAndAClosedWizardIsNotCompleted) {
    ElsmereCEF wizard(app, "report.txt", false, 2, true);
    ASSERT_TRUE(wizard.Show(parent));
    wizard.ShowVideoOverlay(true);
    wizard.MoveVideoOverlay(RECT{20, 40, 600, 400});
    wizard.SetError("No camera", true, IElsmere::kRetryDevices, nullptr);
    wizard.SetActiveDevice(2);
    wizard.AddCamera(5, "Cam B");  // beyond the list: appended
    // Goes in at the front and moves Cam B from index 0 to 1.
    wizard.AddCamera(0, "Cam A");
    wizard.RemoveCamera(7);  // not listed: nothing
    EXPECT_EQ(wizard.Cameras(), (std::vector<std::string>{"Cam A", "Cam B"}));
    EXPECT_EQ(wizard.OverlayRect().right, 600);
    // The arguments are joined by bars: the text, true as 1, kRetryDevices as 8, and nothing for
    // the null pointer.
    EXPECT_EQ(wizard.Errors(), std::vector<std::string>{"No camera|1|8|"});
    wizard.Exit();
    wizard.Exit();
    EXPECT_FALSE(wizard.IsCompleted());
    // Closing early still reports the end to the host, and only once despite two Exit calls. The
    // "clear pending" request seen after a full run is absent, and no engine was started because
    // the camera step was never reached.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"network test", "complete"}));
}

}  // namespace
