#pragma once
// The audio tab (advanced-controls tab 6) of a cart: one input line chosen by radio button,
// and the line-in mix switch. The station does not switch audio itself: every change goes to
// the video program as one routing value. The V1.x dialog also offers the immersive line and
// tells the page the microphones' names; the V2 dialog has neither.
// Nothing is sent when the dialog opens: the video program keeps its state until the user
// changes a line. UI thread only.

#include <string>

#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Panels/AdvancedDlg.h"

class AudioCartDlg : public AdvancedDlg {
public:
    // The button of audio line 0, 1 or 2; any other line falls back to the main microphone's
    // (with a warning naming the dialog).
    int GetButtonForAudioLine(int line) const;
    // Checks the line's button; a different line is also sent to the video program.
    void SelectAudioLine(int line);
    // The routing value: the line in the low bits, 0x10 for the line-in mix.
    int AudioValue() const;
    int CurrentInputLine() const { return m_currentInputLine; }
    bool LineInMix() const { return m_lineInMix; }
    int LoadedBitmap() const { return m_loadedBitmap; }

    BOOL OnInitDialog() override;

protected:
    AudioCartDlg(UINT templateId, const char* name, SessionOutputs page);
    virtual void SendAudioMsg();
    // The V1.x dialog's extra set-up (mixer, page names); none for V2.
    virtual void InitExtras(const std::string&, const std::string&) {}

    afx_msg void OnMainMike() { SelectAudioLine(0); }
    afx_msg void OnImmersive() { SelectAudioLine(1); }
    afx_msg void OnAuxMike() { SelectAudioLine(2); }
    afx_msg void OnLineInMix();
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);

    SessionOutputs m_page;

private:
    const char* m_name;
    int m_currentInputLine = 0;
    bool m_lineInMix = false;
    int m_loadedBitmap = 0;
};

// Tessaly V1.x cart (template 290).
class AudioDlg : public AudioCartDlg {
public:
    explicit AudioDlg(SessionOutputs page = SessionOutputs::ForWindows(nullptr, nullptr));
    int MixerLevel() const { return m_mixerLevel; }

protected:
    void InitExtras(const std::string& mainName, const std::string& auxName) override;
    DECLARE_MESSAGE_MAP()

private:
    int m_mixerLevel = 0;
};

// Tessaly V2 cart (template 292): no immersive line, no mixer.
class AudioDlgTslyV2 : public AudioCartDlg {
public:
    explicit AudioDlgTslyV2(SessionOutputs page = SessionOutputs::ForWindows(nullptr, nullptr));

protected:
    void SendAudioMsg() override;
    DECLARE_MESSAGE_MAP()
};
