#pragma once
// The connection wizard's hidden window: turns the wizard's output into page events and
// script calls in the main browser, and receives the wizard's timers. Created hidden by the
// sign-in handler (child of the main frame, id IDD_CONNECTION_WIZARD); UI thread only.

#include "apps/Wardmere/SignIn/ConnectionWizardBase.h"
#include "mfc/Wnd.h"
#include "os/SequenceChecker.h"

constexpr UINT IDD_CONNECTION_WIZARD = 291;

class ConnectionWizardBackgroundWnd : public CWnd, public ConnectionWizardBase {
public:
    ConnectionWizardBackgroundWnd(FMS2UserAuthentication* auth, bool signInMode,
                                  bool checkFms2Service, StationServices& services);
    ~ConnectionWizardBackgroundWnd() override;

    CWnd* GetWnd() override { return this; }
    LRESULT DefaultProc() override { return Default(); }
    // Posts WM_LOGIN_FLOW 5 (done) or 7 (sign out) to the main frame.
    void Exit(bool signOut) override;
    void ShowErrorMessageText(bool show) override;
    void ShowButton1(bool show) override;
    void ShowButton3(bool show) override;
    void SetQuestionText(const std::string& text) override;
    void SetConnectionMessage(const std::string& text) override;
    void SetErrorText(const std::string& text) override;
    void SetButton1Text(const std::string& text) override;
    void SetButton3Text(const std::string& text) override;
    void ShowLoginConnectionError() override;
    void SetBreakLocation(int location) override;
    void AnimateLoginConnection() override;
    void ShowLoginFailure(const std::string& text) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    WM_SEQUENCE_CHECKER(m_uiThread);  // the thread that made it
};
