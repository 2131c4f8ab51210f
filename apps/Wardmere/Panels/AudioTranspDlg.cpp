/*
 * Keeps two on/off switches and the auxiliary input's level, and folds them into one bitmap for
 * the video program. A click goes to DoAudioCommand, which flips the switch and recomputes the
 * bitmap, then to SendAudioMsg, which drops a repeat. Window calls there depend on a handle, so
 * the object can compute and send a routing without ever having a window;
 * SendTransportAudioDefaults relies on this.
 */
#include "apps/Wardmere/Panels/AudioTranspDlg.h"

#include <cstdint>
#include <memory>
#include <new>

#include "Anvelle/Logger.h"
#include "Cindral/QxRobotConfig.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AudioDialogTemplates.h"

using namespace audio_lines;

BEGIN_MESSAGE_MAP(AudioTranspDlg, CDialog)
ON_COMMAND(audio_lines::kMainMikeButton, &AudioTranspDlg::OnMainMike)
ON_COMMAND(audio_lines::kMainSpeakerCheck, &AudioTranspDlg::OnMainSpeaker)
ON_WM_PAINT()
END_MESSAGE_MAP()

AudioTranspDlg::AudioTranspDlg()
    : AdvancedDlg(kTransportTemplate, nullptr),
      m_lineLevel(QxRobotConfig::GetTransportAudioInLineLevel()) {
    RegisterAudioDialogTemplates();
    // Depends on m_lineLevel, which the initialiser list has already read.
    m_audioBitmap = GetAudioBitmap();
    QX_LOG("currentInputLines=0x%x currentOutputLines=0x%x, AuxInput=%s",
           m_audioBitmap & kInputLines, m_audioBitmap & kOutputLines,
           m_lineLevel ? "LineLevel" : "MicLevel");
}

int AudioTranspDlg::GetAudioBitmap() const {
    // Both switches on with a microphone-level input give 0x20 + 0x0C + 0x10000 = 0x1002C; both
    // off at line level give 0x18. Bit 0x08 is set either way, so the result is never 0.
    return (m_lineLevel ? 0 : 0x20) | (m_mainIn ? 0x0C : 0x18) | (m_mainOut ? kMainSpeakerBit : 0);
}

int AudioTranspDlg::GetButtonForAudioIO(int bit) const {
    if (bit == kMainMikeBit) return kMainMikeButton;
    if (bit == kMainSpeakerBit) return kMainSpeakerCheck;
    QX_LOG(
        "Error - AudioTranspDlg: illegal input to GetButtonForAudioIO(0x%x).  Revert to main "
        "microphone.",
        bit);
    return kMainMikeButton;
}

void AudioTranspDlg::DoAudioCommand(bool& flag, int bit) {
    const bool old = flag;
    // The flag refers to one of the two members GetAudioBitmap reads, so it must be flipped before
    // the bitmap is computed. The bit merely selects the button to update.
    flag = !flag;
    if (GetSafeHwnd()) CheckDlgButton(GetButtonForAudioIO(bit), flag ? BST_CHECKED : BST_UNCHECKED);
    m_audioBitmap = GetAudioBitmap();
    // The flag's address tells the two switches apart in the log.
    QX_LOG("%s DoAudioCommand(*(0x%x)was%dis%d, bit=0x%x;  Bitmap=0x%x)",
           g_robotConfig.GetLineInType().c_str(),
           static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&flag)), old ? 1 : 0,
           flag ? 1 : 0, bit, m_audioBitmap);
    if (GetSafeHwnd()) Invalidate();
    SendAudioMsg(m_audioBitmap);
}

void AudioTranspDlg::SendAudioMsg(int bitmap) {
    // The last value starts at 0, which GetAudioBitmap cannot produce, so an object's first
    // routing goes out. The memory belongs to the object: one sent by another instance is not
    // known here.
    if (bitmap == m_lastSentBitmap) {
        QX_LOG("Do not post same message (audioBitmap=0x%x)", bitmap);
        return;
    }
    Jandrel::PostMessage(kAudioIoRequest, bitmap & kSentBits);
    QX_LOG("PostMessage(AUDIO_IO_REQUEST, lParam=0x%x=0x%x)", bitmap & kSentBits, bitmap);
    m_lastSentBitmap = bitmap;
}

void AudioTranspDlg::Printstates() {
    QX_LOG("Printstates(): mainIn=%x; mainOut=%x",
           static_cast<unsigned>(SendDlgItemMessage(kMainMikeButton, BM_GETSTATE)),
           static_cast<unsigned>(SendDlgItemMessage(kMainSpeakerCheck, BM_GETSTATE)));
}

BOOL AudioTranspDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    QX_LOG("currentInputLines=0x%x; currentOutputLines=0x%x", m_audioBitmap & kInputLines,
           m_audioBitmap & kOutputLines);
    // Both marks match the switches' starting values, and nothing is posted on opening.
    CheckDlgButton(kMainSpeakerCheck, BST_CHECKED);
    CheckDlgButton(kMainMikeButton, BST_CHECKED);
    Printstates();
    m_loadedBitmap = kAudioBitmapResource;
    SetDlgItemText(kMainMikeButton, g_robotConfig.GetMainMikeName().c_str());
    return TRUE;
}

void AudioTranspDlg::OnPaint() {
    // Nothing is drawn headless; the labels and where they would go are kept.
    m_painted.clear();
    RECT dialog{};
    GetWindowRect(&dialog);
    const auto labelAt = [&](int id, const char* text) {
        CWnd* control = GetDlgItem(id);
        if (!control) return;
        RECT rect{};
        control->GetWindowRect(&rect);
        // Both rectangles are window rectangles, so subtracting the dialog's corner gives a
        // position relative to it. A control ending 64 pixels below the dialog's top puts the
        // label's bottom at 100.
        m_painted.push_back({text, rect.left - dialog.left, rect.bottom - dialog.top + 36});
    };
    labelAt(kMainMikeButton,
            m_lineLevel ? "Aux Line in (if plugged in)" : "Aux Mic input (if plugged in)");
    labelAt(kMainSpeakerCheck, "Aux Line out (if plugged in)");
    CWnd::OnPaint();
}

void SendTransportAudioDefaults() {
    // Built for its starting state alone and destroyed on return without a window. The nothrow
    // form turns a failed allocation into null, which is logged.
    std::unique_ptr<AudioTranspDlg> audio(new (std::nothrow) AudioTranspDlg());
    if (!audio) {
        QX_LOG(
            "%s",
            "Error: calling SendAudioMsg() in OnTimer() fails to initialize YV-Transport audio.");
        return;
    }
    const int bitmap = audio->GetAudioBitmap();
    audio->SendAudioMsg(bitmap);
    QX_LOG("Called SendAudioMsg(0x%x) OK", bitmap);
}
