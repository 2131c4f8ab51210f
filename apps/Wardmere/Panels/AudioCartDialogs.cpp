/*
 * Runs the two cart audio tabs on one small state: the chosen input line and the line-in mix
 * switch. Button commands change that state, move the check marks and post the combined routing
 * value through the virtual SendAudioMsg. OnInitDialog does the set-up both dialogs share and
 * leaves the V1.x additions to InitExtras. The constructor registers the templates, which must
 * happen before a window is created from one.
 */
#include "apps/Wardmere/Panels/AudioCartDialogs.h"

#include <utility>

#include "Anvelle/Logger.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AudioDialogTemplates.h"

using namespace audio_lines;

// Names CDialog as the base because AudioCartDlg declares no map of its own; its handlers
// therefore have to be listed for both classes. The V2 map leaves out the immersive button, which
// its template lacks.
BEGIN_MESSAGE_MAP(AudioDlg, CDialog)
ON_COMMAND(audio_lines::kMainMikeButton, &AudioDlg::OnMainMike)
ON_COMMAND(audio_lines::kImmersiveButton, &AudioDlg::OnImmersive)
ON_COMMAND(audio_lines::kAuxMikeButton, &AudioDlg::OnAuxMike)
ON_COMMAND(audio_lines::kLineInMixCheck, &AudioDlg::OnLineInMix)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(AudioDlgTslyV2, CDialog)
ON_COMMAND(audio_lines::kMainMikeButton, &AudioDlgTslyV2::OnMainMike)
ON_COMMAND(audio_lines::kAuxMikeButton, &AudioDlgTslyV2::OnAuxMike)
ON_COMMAND(audio_lines::kLineInMixCheck, &AudioDlgTslyV2::OnLineInMix)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

AudioCartDlg::AudioCartDlg(UINT templateId, const char* name, SessionOutputs page)
    : AdvancedDlg(templateId, nullptr), m_page(std::move(page)), m_name(name) {
    RegisterAudioDialogTemplates();
}

int AudioCartDlg::GetButtonForAudioLine(int line) const {
    switch (line) {
        case 0:
            return kMainMikeButton;
        case 1:
            return kImmersiveButton;
        case 2:
            return kAuxMikeButton;
        default:
            QX_LOG("Warning - %s() no current audio set.  Revert to main microphone.", m_name);
            return kMainMikeButton;
    }
}

int AudioCartDlg::AudioValue() const {
    return (m_currentInputLine & 0xF) | (m_lineInMix ? 0x10 : 0);
}

void AudioCartDlg::SendAudioMsg() {
    Jandrel::PostMessage(kAudioIoRequest, AudioValue());
}

void AudioCartDlg::SelectAudioLine(int line) {
    // The old button is found from m_currentInputLine, so it is unchecked before the member
    // changes. These radio buttons are not of the automatic kind, so the check mark has to be
    // moved by hand. Without a window the state and the message still go through.
    if (line != m_currentInputLine) {
        if (GetSafeHwnd()) CheckDlgButton(GetButtonForAudioLine(m_currentInputLine), BST_UNCHECKED);
        m_currentInputLine = line;
        SendAudioMsg();
    }
    if (GetSafeHwnd()) {
        CheckDlgButton(GetButtonForAudioLine(line), BST_CHECKED);
        Invalidate();
    }
}

void AudioCartDlg::OnLineInMix() {
    // The box is an automatic one and has already toggled itself when the command arrives, so its
    // state is the new setting.
    const bool mix = IsDlgButtonChecked(kLineInMixCheck) == BST_CHECKED;
    if (mix == m_lineInMix) return;
    m_lineInMix = mix;
    SendAudioMsg();
}

void AudioCartDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    // Puts back the current line's check mark if it was lost; when it is there, drawing changes
    // nothing.
    if (id == GetButtonForAudioLine(m_currentInputLine) && IsDlgButtonChecked(id) != BST_CHECKED)
        CheckDlgButton(id, BST_CHECKED);
    CWnd::OnDrawItem(id, item);
}

BOOL AudioCartDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    QX_LOG("currentInputLine=%d, lineIn mix = %s", m_currentInputLine, m_lineInMix ? "on" : "off");
    CheckDlgButton(kLineInMixCheck, BST_UNCHECKED);
    CheckDlgButton(kMainMikeButton, BST_CHECKED);
    // The bitmap is drawn by nothing; only that it was loaded is kept.
    m_loadedBitmap = kAudioBitmapResource;
    const std::string mainName = g_robotConfig.GetMainMikeName();
    const std::string auxName = g_robotConfig.GetAuxMikeName();
    SetDlgItemText(kMainMikeButton, mainName.c_str());
    SetDlgItemText(kAuxMikeButton, auxName.c_str());
    InitExtras(mainName, auxName);
    return TRUE;
}

AudioDlg::AudioDlg(SessionOutputs page)
    : AudioCartDlg(kCartV1Template, "AudioDlg", std::move(page)) {}

void AudioDlg::InitExtras(const std::string& mainName, const std::string& auxName) {
    // The mixer level starts a third of the way up its range (0 to 255) and stays hidden.
    constexpr int kMin = 0, kMax = 255;
    // Gives 85 here. Counting the lower bound twice keeps the result a third of the way up for a
    // range that does not start at 0.
    m_mixerLevel = (kMax + 2 * kMin) / 3;
    for (int id : {kMixerScrollBar, kMixerLessText, kMixerMoreText})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
    // The names become part of a script, so they are passed as literals made by JsLiteral.
    m_page.Call("setAudioSourceNames(" + JsLiteral(mainName) + "," + JsLiteral(auxName) +
                ",null);");
}

AudioDlgTslyV2::AudioDlgTslyV2(SessionOutputs page)
    : AudioCartDlg(kCartV2Template, "AudioDlgTslyV2", std::move(page)) {}

void AudioDlgTslyV2::SendAudioMsg() {
    AudioCartDlg::SendAudioMsg();
    QX_LOG("PostMessage(AUDIO_IO_REQUEST, lParam=0x%x)", AudioValue());
}
