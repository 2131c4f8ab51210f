/*
 * Shows the install prompt and turns a click or the end of the countdown into a call of one of two
 * callbacks. The constructor registers the dialog template, which Create needs; OnInitDialog then
 * disables the blocked window, starts both timers and stores the tick from which the countdown is
 * worked out. The install timer posts a click to the OK button, so the countdown and the user
 * reach the same OnOK. SetBlockedWindow has to come before Create, since the window is disabled
 * only once, in OnInitDialog.
 */
#include "apps/Wardmere/WebHost/VixaMsgBoxInstallPromptDlg.h"

#include "win32/Clock.h"
#include "win32/Window.h"

namespace {

constexpr UINT kInactive = 0;  // WA_INACTIVE

void RegisterTemplateOnce() {
    // The static's initialiser runs once per process, so further dialogs find the template already
    // registered.
    static const bool registered = [] {
        DialogTemplate t;
        t.caption = "Morvessa Vuradi Updater";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;  // no system menu
        t.rect = {0, 0, 214, 84};
        t.items = {
            // Install Now is the default button: Enter installs, as the countdown would.
            {IDOK,
             "Button",
             "Install Now",
             WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
             {30, 60, 98, 74}},
            {VixaMsgBoxInstallPromptDlg::IDC_MESSAGE,
             "Static",
             "An update has been downloaded and is ready to install.   It won\xE2\x80\x99t take "
             "long to upgrade \xE2\x80\x93 and will give you the latest improvements and fixes.",
             WS_VISIBLE,
             {11, 10, 203, 34}},
            {VixaMsgBoxInstallPromptDlg::IDC_COUNTDOWN,
             "Static",
             "Countdown",
             WS_VISIBLE,
             {11, 40, 203, 48}},
            {VixaMsgBoxInstallPromptDlg::IDC_INSTALL_LATER,
             "Button",
             "Install Later",
             WS_VISIBLE | WS_TABSTOP,
             {114, 60, 182, 74}},
        };
        AfxRegisterDialogTemplate(VixaMsgBoxInstallPromptDlg::IDD, t);
        return true;
    }();
    (void)registered;
}

}  // namespace

BEGIN_MESSAGE_MAP(VixaMsgBoxInstallPromptDlg, QXHDialog)
ON_WM_TIMER()
ON_WM_ACTIVATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_BN_CLICKED(VixaMsgBoxInstallPromptDlg::IDC_INSTALL_LATER,
              &VixaMsgBoxInstallPromptDlg::OnInstallLater)
END_MESSAGE_MAP()

VixaMsgBoxInstallPromptDlg::VixaMsgBoxInstallPromptDlg(CWnd* parent, int delayMs,
                                                       std::function<void()> installNow,
                                                       std::function<void()> installLater)
    : QXHDialog(IDD, parent),
      m_delayMs(delayMs),
      m_installNow(std::move(installNow)),
      m_installLater(std::move(installLater)) {
    RegisterTemplateOnce();
}

std::string VixaMsgBoxInstallPromptDlg::CountdownText(std::uint32_t startTick, int delayMs,
                                                      std::uint32_t nowTick) {
    // Unsigned tick arithmetic: correct across the tick counter's wrap.
    const std::uint32_t elapsed = nowTick - startTick;
    // A negative delay becomes 0; cast directly, -1 would turn into a wait of 4294967295 ms.
    const std::uint32_t delay = delayMs > 0 ? static_cast<std::uint32_t>(delayMs) : 0;
    // Rounds down to whole seconds: a delay of 60000 with 1500 elapsed leaves 58500, shown as 58.
    // Testing for the end first keeps the subtraction from wrapping when a tick comes late.
    const std::uint32_t seconds = elapsed >= delay ? 0 : (delay - elapsed) / 1000;
    return "Installation will automatically begin in " + std::to_string(seconds) + " seconds.";
}

void VixaMsgBoxInstallPromptDlg::DoDataExchange(CDataExchange* dx) {
    QXHDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_COUNTDOWN, m_countdown);
}

BOOL VixaMsgBoxInstallPromptDlg::OnInitDialog() {
    QXHDialog::OnInitDialog();
    EnableBlockedWindow(false);
    SetTimer(kInstallTimer, static_cast<UINT>(m_delayMs > 0 ? m_delayMs : 0), nullptr);
    SetTimer(kCountdownTimer, 1000, nullptr);
    // Must be set before WriteCountdown, which would otherwise measure from tick 0.
    m_startTick = GetTickCount();
    WriteCountdown();
    return TRUE;
}

void VixaMsgBoxInstallPromptDlg::WriteCountdown() {
    SetDlgItemText(IDC_COUNTDOWN, CountdownText(m_startTick, m_delayMs, GetTickCount()).c_str());
    Invalidate();
}

// Does nothing without a blocked window. Enabling twice does no harm, which matters because
// closing and destruction can both ask for it.
void VixaMsgBoxInstallPromptDlg::EnableBlockedWindow(bool enable) {
    HWND window = m_blockedWindow;
    if (window) ::EnableWindow(window, enable ? TRUE : FALSE);
}

// The dialog is brought forward first because a button in an inactive dialog may ignore BM_CLICK.
// The click is posted, so OnOK runs from the message loop after this method has returned.
void VixaMsgBoxInstallPromptDlg::ClickInstallNow() {
    SetForegroundWindow();
    if (CWnd* ok = GetDlgItem(IDOK)) ok->PostMessage(BM_CLICK, 0, 0);
}

void VixaMsgBoxInstallPromptDlg::OnTimer(UINT_PTR id) {
    if (id == kInstallTimer) {
        // Windows timers repeat; without this the button would be pressed again after each further
        // delay while the dialog stays open.
        KillTimer(kInstallTimer);
        ClickInstallNow();
    } else if (id == kCountdownTimer) {
        WriteCountdown();
    } else {
        QXHDialog::OnTimer(id);
    }
}

void VixaMsgBoxInstallPromptDlg::OnOK() {
    // The dialog stays: the opener's answer decides (it closes the station, or refuses while
    // a session runs).
    if (m_installNow) m_installNow();
    EnableBlockedWindow(true);
}

// Neither closes the window nor stops the timers itself; that is left to the callback.
void VixaMsgBoxInstallPromptDlg::OnInstallLater() {
    if (m_installLater) m_installLater();
    EnableBlockedWindow(true);
}

void VixaMsgBoxInstallPromptDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    QXHDialog::OnActivate(state, other, minimized);
    // Takes the keyboard focus back when the dialog loses activation; the handle test covers a
    // message that comes when there is no window.
    if (state == kInactive && GetSafeHwnd()) SetFocus();
}

void VixaMsgBoxInstallPromptDlg::OnClose() {
    EnableBlockedWindow(true);
    QXHDialog::OnClose();
}

// Covers a window destroyed without passing through OnClose, which would otherwise leave the
// blocked window disabled.
void VixaMsgBoxInstallPromptDlg::OnDestroy() {
    EnableBlockedWindow(true);
    QXHDialog::OnDestroy();
}
