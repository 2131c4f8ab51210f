#pragma once
// One sign-in from the page's credentials to the completed login: stores the credentials,
// loads the user's preferences, makes sure the SIP connection manager runs, watches the SIP
// registration with a time-out, runs the connection wizard, and posts WM_LOGIN_FLOW code 4
// to the main frame once SIP is registered and the auth token is in place.
//
// A hidden child window of the main frame ("FMS2 Login Window", id IDD_FMS2_LOGIN_DIALOG);
// everything runs on the UI thread. The SIP connection manager's threads reach it only by
// posting messages: the registration observer's updates and the connection-attempt count.
// Lifetime: from the first sign-in window until the next sign-out re-creates it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/Wardmere/RobotControl/SipObservers.h"
#include "mfc/Wnd.h"
#include "shared/portable/lib/SipGallwent/ServiceReachability/ServiceReachability.h"

class ConnectionWizardBackgroundWnd;
class FMS2UserAuthentication;
class IdpOauthManager;
class Mervalt;
class SignInHandler;

constexpr UINT IDD_FMS2_LOGIN_DIALOG = 319;

// Posts the registration values to the sign-in handler's window (SIP threads -> UI thread).
class SipRegistrationObserverWin : public SipRegistrationObserver {
public:
    SipRegistrationObserverWin(std::shared_ptr<SipGallwent> sipGallwent, SignInHandler* handler);
    ~SipRegistrationObserverWin() override;
    void Update(Subject* subject) override;

private:
    SignInHandler* m_handler;
};

class SignInHandler : public CWnd, public ServiceReachability::Manager {
public:
    static constexpr UINT_PTR kSipLoginTimer = 39;
    static constexpr UINT_PTR kAuthTokenTimer = 40;
    static constexpr UINT kAuthTokenCheckMs = 250;
    static constexpr std::uint32_t kDefaultSipLoginTimeoutSec = 42;
    static constexpr UINT WM_SIP_REGISTRATION_STATUS = 0x8000;         // WM_APP
    static constexpr UINT WM_SIP_REGISTRATION_RESPONSE_CODE = 0x8001;  // WM_APP + 1
    static constexpr UINT WM_SIP_REGISTRATION_REPLY = 0x8002;          // WM_APP + 2
    static constexpr UINT WM_CONNECTION_ATTEMPT_COUNT = 0x8003;        // WM_APP + 3

    // What the handler needs of the application (the composition root makes the program's; a
    // test hands its own).
    struct Services {
        std::function<bool()> startGallwent;
        std::function<std::shared_ptr<Mervalt>()> network;
        std::function<ConnectionWizardBackgroundWnd*(FMS2UserAuthentication*)> makeWizard;
    };

    SignInHandler(FMS2UserAuthentication* auth, std::string officialName,
                  std::shared_ptr<IdpOauthManager> idp, Services services);
    ~SignInHandler() override;

    // Creates the hidden window under the main frame (WardmereApp::CreateSignInWindow).
    bool CreateHidden(CWnd* mainFrame);

    virtual void DoLogin(const std::string& userName, bool rememberMe,
                         const std::string& enterpriseDomain, const std::string& authToken,
                         const std::string& refreshToken);
    virtual void OnConnectionWizardCompleted(bool showError);
    virtual void StartAuthTokenCheck();
    virtual void EndLogin(bool showError, const std::string& text);
    void PostLoginCompletedMessage();
    void RunNetworkTestsFromSignin();

    // ServiceReachability::Manager: called on the SIP connection manager's threads.
    void OnConnectionAttemptCount(std::uint32_t count) override;
    void Notify() override {}

    // The name it was made with (the command line's user at start-up; empty after a sign-out).
    const std::string& GetOfficialName() const { return m_officialName; }
    // The running connection wizard (its buttons are the page's), or null.
    ConnectionWizardBackgroundWnd* GetConnectionWizard() const { return m_pCW; }
    bool IsLoginInProgress() const { return m_loginInProgress; }
    std::uint32_t GetSipLoginTimeoutSec() const { return m_sipLoginTimeoutSec; }

protected:
    afx_msg LRESULT OnSipRegistrationStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSipRegistrationReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSipRegistrationResponseCode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConnectionAttemptCountMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    static std::int64_t NowSeconds();

    bool m_rememberMe = false;
    Services m_services;
    FMS2UserAuthentication* m_pAuth;  // not owned; outlives the handler
    std::string m_officialName;
    std::unique_ptr<SipRegistrationObserverWin> m_registrationObserver;
    std::uint32_t m_lastResponseCode = 0;
    std::uint32_t m_sipLoginTimeoutSec = kDefaultSipLoginTimeoutSec;
    std::int64_t m_sipLoginStart = 0;
    std::int64_t m_authTokenCheckStart = 0;
    bool m_loginInProgress = false;
    bool m_cwDisabled = false;
    bool m_cwCompleted = false;
    bool m_waitCursorShown = false;
    ConnectionWizardBackgroundWnd* m_pCW = nullptr;  // owned while a wizard runs
    std::shared_ptr<IdpOauthManager> m_idpOauthManager;
};
