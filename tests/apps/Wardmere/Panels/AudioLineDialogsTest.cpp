// The audio tab's three dialogs: what routing value reaches the video program for each click,
// and the transport robot's default sent without a window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Brisolt/IniUtils.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"
#include "apps/Wardmere/Panels/AudioCartDialogs.h"
#include "apps/Wardmere/Panels/AudioDialogTemplates.h"
#include "apps/Wardmere/Panels/AudioTranspDlg.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"

namespace {

using namespace audio_lines;

// Picks the audio requests out of everything posted, in posting order. The list is cumulative
// since SetUp cleared the record, so each later check in a test repeats the values already
// expected.
std::vector<LPARAM> AudioValuesSent() {
    std::vector<LPARAM> values;
    for (const JandrelMessage& m : Jandrel::PostedMessages())
        if (m.message == kAudioIoRequest) values.push_back(m.value);
    return values;
}

class AudioLineDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorded messages and the robot's configuration are shared by all tests in the
        // process, so both are reset here. Without that, values or line names from another test
        // would show up in this one.
        Jandrel::ClearRecorded();
        g_robotConfig.reset();
        ASSERT_TRUE(
            view.CreateEx(0, nullptr, "View", WS_OVERLAPPED, CRect(0, 0, 800, 600), nullptr, 0));
    }
    void TearDown() override {
        view.DestroyWindow();
        g_robotConfig.reset();
    }
    // The level is written to the video program's INI file and TearDown does not restore it. A
    // test that depends on it must therefore set it first, before it builds the dialog or sends
    // the defaults.
    static void SetLineLevel(bool lineLevel) {
        ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                                         "TransportAudioInLineLevel", lineLevel));
    }
    // The click is sent, not posted, so its handler has finished when this returns and the result
    // can be checked at once. A missing control ends just this helper; the test is marked failed
    // but goes on.
    static void Click(CWnd& dialog, int id) {
        ASSERT_NE(dialog.GetDlgItem(id), nullptr) << id;
        dialog.SendDlgItemMessage(id, BM_CLICK);
    }
    CWnd view;  // the panel's parent
};

TEST_F(AudioLineDialogs, TransportMicLevelSendsItsDefaultThenEachSwitchOnce) {
    SetLineLevel(false);
    SendTransportAudioDefaults();  // the session's first heartbeat
    // The names must be in the configuration before the tab is made, as the main microphone's
    // button shows the first of them.
    g_robotConfig.SetAudioLineNames("Focused mic", "Aux", "XLR");
    std::unique_ptr<CWnd> tab =
        advanced_controls::MakeAudioTab(advanced_controls::AudioTabKind::kTransport);
    auto* dialog = dynamic_cast<AudioTranspDlg*>(tab.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Create(kTransportTemplate, &view));
    EXPECT_EQ(dialog->IsDlgButtonChecked(kMainMikeButton), BST_CHECKED);
    EXPECT_EQ(dialog->IsDlgButtonChecked(kMainSpeakerCheck), BST_CHECKED);
    CString text;
    dialog->GetDlgItemText(kMainMikeButton, text);
    EXPECT_EQ(std::string(text), "Focused mic");
    EXPECT_EQ(dialog->LoadedBitmap(), kAudioBitmapResource);

    LogCapture log;
    Click(*dialog, kMainMikeButton);
    Click(*dialog, kMainSpeakerCheck);
    // The default is 0x1002C. Switching the microphone off changes 0x2C to 0x38 and leaves 0x10000
    // set, giving 0x10038. Switching the speaker off then clears 0x10000, leaving 0x38. Creating
    // the dialog added no value of its own.
    EXPECT_EQ(AudioValuesSent(), (std::vector<LPARAM>{0x1002C, 0x10038, 0x38}));
    EXPECT_EQ(dialog->IsDlgButtonChecked(kMainMikeButton), BST_UNCHECKED);
    EXPECT_TRUE(log.Contains("XLR DoAudioCommand("));

    // The value sent last is not sent again.
    dialog->SendAudioMsg(0x38);
    EXPECT_EQ(AudioValuesSent().size(), 3u);
    EXPECT_TRUE(log.Contains("Do not post same message (audioBitmap=0x38)"));

    // Sending the paint message runs the handler at once, so the labels can be read on the next
    // line.
    dialog->SendMessage(WM_PAINT);
    ASSERT_EQ(dialog->PaintedLabels().size(), 2u);
    EXPECT_EQ(dialog->PaintedLabels()[0].text, "Aux Mic input (if plugged in)");
    EXPECT_EQ(dialog->PaintedLabels()[1].text, "Aux Line out (if plugged in)");
    // The window is destroyed while its dialog object still exists, and before TearDown destroys
    // the parent.
    dialog->DestroyWindow();
}

TEST_F(AudioLineDialogs, TransportLineLevelBothOn) {
    SetLineLevel(true);
    AudioTranspDlg dialog;
    EXPECT_TRUE(dialog.LineLevel());
    // At line level the default is 0x1000C, against 0x1002C at microphone level, so the two differ
    // by 0x20.
    EXPECT_EQ(dialog.GetAudioBitmap(), 0x1000C);
    SendTransportAudioDefaults();
    // A single value shows that building the dialog object posts nothing; the one entry comes from
    // the call that sends the defaults.
    EXPECT_EQ(AudioValuesSent(), (std::vector<LPARAM>{0x1000C}));
}

TEST_F(AudioLineDialogs, CartV1PostsOnlyChangesAndNamesTheMicrophonesEscaped) {
    g_robotConfig.SetAudioLineNames("Main \"left\"", "Aux</script>", "");
    RecordingOutputs page;
    AudioDlg dialog(page.Outputs());
    ASSERT_TRUE(dialog.Create(kCartV1Template, &view));
    EXPECT_EQ(page.calls,
              (std::vector<std::string>{
                  R"(setAudioSourceNames("Main \"left\"","Aux\u003C/script>",null);)"}));
    EXPECT_TRUE(AudioValuesSent().empty()) << "nothing is sent when the tab opens";
    EXPECT_EQ(dialog.MixerLevel(), 85);
    EXPECT_FALSE(dialog.GetDlgItem(kMixerScrollBar)->IsWindowVisible());

    Click(dialog, kImmersiveButton);
    Click(dialog, kLineInMixCheck);
    Click(dialog, kImmersiveButton);  // already selected: re-checked, not sent
    Click(dialog, kAuxMikeButton);
    // Four clicks give three values. The immersive line is 0x1, the line-in mix adds 0x10 to make
    // 0x11, the repeated click changes nothing, and the auxiliary microphone replaces 0x1 with 0x2
    // while the mix stays on, giving 0x12.
    EXPECT_EQ(AudioValuesSent(), (std::vector<LPARAM>{0x1, 0x11, 0x12}));
    EXPECT_EQ(dialog.IsDlgButtonChecked(kAuxMikeButton), BST_CHECKED);
    EXPECT_EQ(dialog.IsDlgButtonChecked(kImmersiveButton), BST_UNCHECKED);
    dialog.DestroyWindow();
}

TEST_F(AudioLineDialogs, CartV2HasNoImmersiveLineAndLogsWhatItSends) {
    LogCapture log;
    RecordingOutputs page;
    AudioDlgTslyV2 dialog(page.Outputs());
    ASSERT_TRUE(dialog.Create(kCartV2Template, &view));
    EXPECT_EQ(dialog.GetDlgItem(kImmersiveButton), nullptr);
    EXPECT_TRUE(page.calls.empty());
    Click(dialog, kAuxMikeButton);
    EXPECT_EQ(AudioValuesSent(), (std::vector<LPARAM>{0x2}));
    EXPECT_TRUE(log.Contains("PostMessage(AUDIO_IO_REQUEST, lParam=0x2)"));
    EXPECT_EQ(dialog.GetButtonForAudioLine(7), kMainMikeButton);
    EXPECT_TRUE(log.Contains(
        "Warning - AudioDlgTslyV2() no current audio set.  Revert to main microphone."));
    dialog.DestroyWindow();
}

}  // namespace
