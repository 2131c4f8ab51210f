// The wizard's and the network test's page functions called from a page: what reaches the
// wizard, the network test and the main frame.

#include "Elsmere/Elsmere.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/NetworkAnalyzer.h"
#include "PageFunctionEngine.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "win32/Window.h"

using namespace page_function_testing;

namespace {

// It is global because FrameProc is a plain callback with no access to the fixture. SetUp empties
// it, so a test sees just its own messages.
std::vector<std::pair<WPARAM, LPARAM>> g_shown;  // WM_SHOW_ELSMERE at the main frame
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message is recorded and still goes on to DefWindowProcA, so the frame otherwise behaves
    // as a plain window.
    if (message == 0x813) g_shown.emplace_back(wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WizardPageCalls : public PageFunctionEngine {
protected:
    void SetUp() override {
        PageFunctionEngine::SetUp();
        GallwentTestControl::Reset();
        WNDCLASSA wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "WizardPageCallsFrame";
        RegisterClassA(&wc);
        mainFrame = CreateWindowA("WizardPageCallsFrame", "", 0, 0, 0, 1600, 1200, nullptr, nullptr,
                                  nullptr, nullptr);
        g_mainFrameHwnd = mainFrame;
        // Messages kept from an earlier test would break the exact comparison of g_shown, so the
        // list is emptied before the wizard is shown.
        g_shown.clear();
        ASSERT_TRUE(wizard->Show(mainFrame));
        // The page functions find the wizard through theApp, so it must be registered before a
        // test makes its first call.
        theApp.SetElsmereCEF(wizard);
    }
    void TearDown() override {
        // The app's reference and the global frame handle are cleared before the window is
        // destroyed, so neither points to a window that is gone.
        theApp.SetElsmereCEF(nullptr);
        g_mainFrameHwnd = nullptr;
        DestroyWindow(mainFrame);
        GallwentTestControl::Reset();
        PageFunctionEngine::TearDown();
    }
    void Pump() { win32::PumpPendingMessages(); }

    HWND mainFrame = nullptr;
    std::shared_ptr<ElsmereCEF> wizard = std::make_shared<ElsmereCEF>();
};

TEST_F(WizardPageCalls, ThePageDrivesTheRunningWizard) {
    Call("QXH_avWizardCheckMicSoundLevel");
    Call("QXH_avWizardCheckSpkSoundLevel", {Int(1)});  // reads no argument
    EXPECT_EQ(wizard->MicChecks(), 1);
    EXPECT_EQ(wizard->SpeakerChecks(), 1);
    // The length 22 covers 17 characters of names, the embedded NUL and "tail". The page must get
    // the 17 characters before the NUL.
    wizard->SelectDevices(std::string("Mic A; Speakers B\0tail", 22));
    EXPECT_EQ(Call("QXH_avWizardGetDeviceNames").value->GetStringValue().ToString(),
              "Mic A; Speakers B");
    Call("QXH_avWizardNextStep");
    Call("QXH_avWizardClickB2");
    // The wizard handles the button press after the call has returned, so the test pumps messages
    // until the press is counted, for at most five seconds. The step request was made earlier, so
    // step 1 is expected by then.
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return wizard->SecondButtonPresses() == 1; },
                                       std::chrono::seconds(5)));
    EXPECT_EQ(wizard->CurrentStep(), 1);
    Call("QXH_avWizardPreviousStep");
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return wizard->CurrentStep() == 0; },
                                       std::chrono::seconds(5)));

    // Emptied so that the check below covers just the next two calls.
    arrived.clear();
    Call("QXH_showAVWizardError", {Int(3), Bool(true)});  // the text test fails
    Call("QXH_updateAVWVideoPosition", {Int(1), Int(2), Int(3), Int(4), Int(5), Int(6)});
    EXPECT_TRUE(arrived.empty());
    Call("QXH_showAVWizardVideo", {Bool(true)});
    EXPECT_TRUE(wizard->OverlayVisible());

    Call("QXH_closeAVWizard");
    EXPECT_EQ(wizard->GetOutcome(), ElsmereBase::Outcome::Exited);
    // The app still holds the wizard after it closes, so the pointer can be used here and the
    // wizard itself reports that it is inactive.
    EXPECT_EQ(theApp.GetElsmereCEF()->IsWizardActive(), 0);
}

TEST_F(WizardPageCalls, TheWizardAndTheNetworkTestsAreAskedForOnlyOutsideASession) {
    Call("QXH_startAVWizard");
    Call("QXH_runNetworkTests");
    // The same two calls are made on both sides of this change of state, yet just two messages in
    // all may reach the frame.
    GallwentTestControl::SetConnected(true, 1);
    Call("QXH_startAVWizard");
    Call("QXH_runNetworkTests");
    ASSERT_TRUE(
        TestSurface::PumpUntil([] { return g_shown.size() >= 2; }, std::chrono::seconds(5)));
    // The wait ends at the second message. This further pump lets a surplus one arrive, which
    // would make the exact comparison fail.
    Pump();
    EXPECT_EQ(g_shown, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1}, {2, 1}}));
}

TEST_F(WizardPageCalls, ThePagesPreCallTestEndReachesTheRunningAnalysis) {
    theApp.m_networkTest.StartTest(true);
    // StartTest must have created an analyzer, because the last check dereferences Latest().
    ASSERT_TRUE(NetworkAnalyzer::Latest());
    Call("QXH_preCallTestCompleted");
    EXPECT_EQ(NetworkAnalyzer::Latest()->GetServerUpdates(), 1);
}

}  // namespace
