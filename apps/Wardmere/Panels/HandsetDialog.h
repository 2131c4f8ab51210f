#pragma once
// The handset tab (advanced-controls tab 4): switches the robot between its handset and its
// main speakers. While the handset is on, the robot's speaker volume is held at 66 and the
// volume from before is restored afterwards. The handset cannot be used while the stethoscope
// plays or while the patient side uses its own headset. The dialog stays hidden: the page
// draws the control, the dialog drives the page's button and tab text.
// UI thread only, except Update: the stethoscope state changes on REST and audio threads too,
// and the tab takes each change over to the UI thread.

#include <functional>
#include <memory>

#include "Anvelle/Subject.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Panels/AdvancedDlg.h"

class HandsetState;
class StethoscopeState;
class KZController;

class HandsetDialog : public AdvancedDlg, public Observer {
public:
    static constexpr UINT IDD = 170;
    static constexpr int IDC_HANDSET_BUTTON = 1453;
    static constexpr int IDC_PLACEHOLDER = 1753;
    static constexpr UINT WM_HANDSET_NO_OP = 0xE00;
    static constexpr UINT_PTR kNoOpTimer = 36;
    static constexpr int kHandsetVolume = 66;
    static constexpr int kHandsetBlueBox = 26;

    // What the tab reaches beyond the two states (the composition root makes the program's).
    struct Links : LinkSet {
        Links() : LinkSet("HandsetDialog::Links") {}

        SessionOutputs page;
        WM_LINK(int(), remoteVolume);  // the media engine's robot speaker volume
        WM_LINK(void(int volume), setRemoteVolume);
        // The robot controller; a null answer while there is none (the toggle then does nothing).
        WM_LINK(std::shared_ptr<KZController>(), controller);
    };

    HandsetDialog(std::shared_ptr<HandsetState> handsetState,
                  std::shared_ptr<StethoscopeState> stethoscopeState, CWnd* parent, Links links);
    ~HandsetDialog() override;

    BOOL Create(CWnd* parent) { return CDialog::Create(IDD, parent); }
    BOOL OnInitDialog() override;

    afx_msg void OnToggleHandset();  // the button; also QXH_toggleHandset
    void PressHandsetButton();
    void SetHandsetAvailable(bool available);
    afx_msg LRESULT OnHandsetNoOp(WPARAM, LPARAM);
    afx_msg void OnTimer(UINT_PTR id);
    void Update(Subject* subject) override;  // the stethoscope state changed (any thread)

    bool HandsetOn() const { return m_handsetOn; }
    bool HandsetAvailable() const { return m_handsetAvailable; }
    bool ButtonEnabled() const { return m_buttonEnabled; }
    int SavedRemoteVolume() const { return m_savedRemoteVolume; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    void UpdateSpeakerVolume();
    void ApplyStethoscopeState(int value);
    void UpdateAvailability();
    void EnableButton(bool enable);
    void SetTabText(const char* call);

    bool m_handsetOn = false;
    bool m_handsetAvailable = true;
    bool m_stethoscopeOff = true;
    bool m_buttonEnabled = true;
    int m_noOpDelayMs = 2000;
    int m_savedRemoteVolume = -1;  // -1: none saved
    std::shared_ptr<HandsetState> m_pHandsetState;
    std::shared_ptr<StethoscopeState> m_pStethoscopeState;
    Links m_links;
    // Points at this tab while it lives; work handed to the UI thread holds it weakly, so a
    // change that arrives after the tab has ended finds nothing (both sides on the UI thread).
    std::shared_ptr<HandsetDialog*> m_self = std::make_shared<HandsetDialog*>(this);
};
