#pragma once
// "An update has been downloaded and is ready to install": the updater's install prompt.
// Counts down the seconds until the installation starts by itself (timer 1 fires once after
// the delay and presses Install Now; timer 2 rewrites the countdown every second) and offers
// "Install Now" (OK) and "Install Later" (1490). What the two answers do is the opener's: two
// callbacks. While shown it disables the main view, and every way out enables it again.
// UI thread only. Lifetime: the opener's; its window is made per prompt (modeless).

#include <cstdint>
#include <functional>
#include <string>

#include "apps/Wardmere/Core/QXHDialog.h"
#include "mfc/AfxControls.h"

class VixaMsgBoxInstallPromptDlg : public QXHDialog {
public:
    static constexpr UINT IDD = 178;
    static constexpr int IDC_MESSAGE = 1487;
    static constexpr int IDC_COUNTDOWN = 1489;
    static constexpr int IDC_INSTALL_LATER = 1490;
    static constexpr UINT_PTR kInstallTimer = 1;
    static constexpr UINT_PTR kCountdownTimer = 2;

    VixaMsgBoxInstallPromptDlg(CWnd* parent, int delayMs, std::function<void()> installNow,
                               std::function<void()> installLater);

    BOOL Create(CWnd* parent) { return CDialog::Create(IDD, parent); }
    // Activates the dialog and presses its OK button, as the countdown's end does.
    virtual void ClickInstallNow();
    // "Installation will automatically begin in N seconds." for a start tick, delay and now.
    static std::string CountdownText(std::uint32_t startTick, int delayMs, std::uint32_t nowTick);
    // The window whose use the prompt blocks (its owner hands the main view's); null: none.
    void SetBlockedWindow(HWND window) { m_blockedWindow = window; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnInstallLater();
    DECLARE_MESSAGE_MAP()

private:
    void WriteCountdown();
    void EnableBlockedWindow(bool enable);

    CStatic m_countdown;
    int m_delayMs;
    std::uint32_t m_startTick = 0;
    std::function<void()> m_installNow;
    std::function<void()> m_installLater;
    HWND m_blockedWindow = nullptr;
};
