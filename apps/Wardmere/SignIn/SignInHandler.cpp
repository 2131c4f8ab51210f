/*
 * Drives one sign-in from the user's credentials to the message that authentication is complete.
 * DoLogin stores the credentials, starts the connection manager if needed, arms the time-out and
 * opens the hidden connection wizard unless it is disabled. The registration observer turns model
 * changes into window messages, and these, the wizard's end and the timers decide the outcome.
 * Success passes through StartAuthTokenCheck to PostLoginCompletedMessage; failure ends in
 * EndLogin. The flags for login in progress, wizard completed and wait cursor shown keep these
 * events from acting twice or too early.
 */
#include "apps/Wardmere/SignIn/SignInHandler.h"

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "Kestwin/CefSimpleHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Core/LoginFlowCodes.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/WaitCursor.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Clock.h"
#include "win32/Window.h"

namespace {
constexpr std::uint32_t kAttemptSeconds = 7;
// A smaller count is raised to this, so a time-out computed from the count is at least 6 * 7 = 42
// seconds.
constexpr std::uint32_t kMinAttempts = 6;
}  // namespace

BEGIN_MESSAGE_MAP(SignInHandler, CWnd)
ON_MESSAGE(SignInHandler::WM_SIP_REGISTRATION_STATUS, &SignInHandler::OnSipRegistrationStatus)
ON_MESSAGE(SignInHandler::WM_SIP_REGISTRATION_REPLY, &SignInHandler::OnSipRegistrationReply)
ON_MESSAGE(SignInHandler::WM_SIP_REGISTRATION_RESPONSE_CODE,
           &SignInHandler::OnSipRegistrationResponseCode)
ON_MESSAGE(SignInHandler::WM_CONNECTION_ATTEMPT_COUNT,
           &SignInHandler::OnConnectionAttemptCountMessage)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Seconds on the process clock (GetTickCount64), so tests move it; only differences matter.
std::int64_t SignInHandler::NowSeconds() {
    // Fractions are cut off, so a difference of two readings can be off by almost a second.
    return static_cast<std::int64_t>(GetTickCount64() / 1000);
}

SignInHandler::SignInHandler(FMS2UserAuthentication* auth, std::string officialName,
                             std::shared_ptr<IdpOauthManager> idp, Services services)
    : m_services(std::move(services)),
      m_pAuth(auth),
      m_officialName(std::move(officialName)),
      m_idpOauthManager(std::move(idp)) {
    // Read once per handler; a change of the INI entry takes effect with the next handler that is
    // created.
    IniUtils::ReadValue<bool>(IniUtils::IniFile::GetVIXAIniPath(), "System",
                              "DisableConnectionWizard", &m_cwDisabled, false, 1024);
}

// The reachability manager and the observer both point back to this object, so they are unhooked
// before anything else goes. The window is destroyed here, while the class's own message map still
// applies.
SignInHandler::~SignInHandler() {
    if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip())
        sip->SetServiceReachabilityManager(nullptr);
    m_registrationObserver.reset();
    delete m_pCW;
    m_pCW = nullptr;
    if (m_waitCursorShown) WaitCursor::End();
    if (m_hWnd) DestroyWindow();
}

// The window is never meant to be seen; it gives the sign-in a handle for its timers and posted
// messages.
bool SignInHandler::CreateHidden(CWnd* mainFrame) {
    if (!Create(nullptr, "FMS2 Login Window", WS_CHILD, RECT{}, mainFrame, IDD_FMS2_LOGIN_DIALOG))
        return false;
    ShowWindow(SW_HIDE);
    return true;
}

// Returns before the outcome is known, except when the connection manager cannot start. The rest
// follows in OnConnectionWizardCompleted, the registration messages and OnTimer.
void SignInHandler::DoLogin(const std::string& userName, bool rememberMe,
                            const std::string& enterpriseDomain, const std::string& authToken,
                            const std::string& refreshToken) {
    m_rememberMe = rememberMe;
    m_cwCompleted = false;
    m_loginInProgress = true;
    // The flag keeps Begin and End paired: a second DoLogin before the first has ended does not
    // begin the cursor again.
    if (!m_waitCursorShown) {
        WaitCursor::Begin();
        m_waitCursorShown = true;
    }
    if (!userName.empty())
        m_pAuth->SetUserCredentials(userName, authToken, refreshToken, rememberMe,
                                    enterpriseDomain);
    else
        QX_LOG("%s", "Login failed because username was empty.\n");

    QX_LOG("Loading preferences for FMS2 user = %s\n", userName.c_str());
    UserPreferences* preferences = GetUserPreferences();
    // Loading comes first, because the SIP name and password set afterwards must not be
    // overwritten by the stored ones.
    preferences->load(userName);
    preferences->sipCredentials.SetSipUsername(userName);
    preferences->sipCredentials.SetSipPassword(m_pAuth->GetSipPassword());

    const std::string displayName =
        m_pAuth->GetDisplayName().empty() ? userName : m_pAuth->GetDisplayName();
    GallwentProxy::Inst().SetLocalDisplayName(displayName);

    // A connection manager that already runs is kept; starting it is left to the service the
    // application supplied.
    if (!GallwentProxy::Inst().IsStarted() && !m_services.startGallwent()) {
        QX_LOG(
            "%s",
            "FMS2LoginWindow::OnBnClickedLoginButton: failed to init Gallwent. Exiting Login Process...");
        // The application has shown its message; the page must not keep waiting.
        EndLogin(false, "");
        return;
    }

    // The start time is kept along with the timer because OnConnectionAttemptCountMessage works
    // out the remaining time from it.
    m_sipLoginStart = NowSeconds();
    SetTimer(kSipLoginTimer, m_sipLoginTimeoutSec * 1000, nullptr);

    if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip()) {
        ServiceReachability::FullReachabilityInfo info;
        sip->GetServiceReachabilityInfo(info);
        // An unknown UDP DNS status is taken as the sign that no reachability result has arrived
        // yet.
        m_pAuth->SetSipReachabilityText(
            info.m_infoMediaRelay.m_details.m_dnsResultStatusUdp != DNS_RESULT_STATUS_UNKNOWN
                ? " SIP reachability: " + ServiceReachability::FormatSummary(info)
                : " SIP reachability info not available yet (initializing)");
        // Attached once per handler: a repeated sign-in keeps the observer and the reachability
        // manager it already has.
        if (!m_registrationObserver) {
            m_registrationObserver =
                std::make_unique<Attached<SipRegistrationObserverWin>>(sip->GetSipGallwent(), this);
            sip->SetServiceReachabilityManager(this);
        }
    }

    // Pushed after the observer is attached, so a registration change that follows from these
    // credentials reaches this window.
    m_pAuth->PushUserCredentials();

    if (std::shared_ptr<Mervalt> network = m_services.network())
        if (auto active = network->GetActiveAdapter();
            active && active->type == NetworkAdapter::kWireless && !active->networkName.empty())
            QX_LOG("Connecting to server via Wifi(%s).", active->networkName.c_str());

    if (!m_cwDisabled) {
        ShowWindow(SW_HIDE);
        CWnd* mainFrame = CWnd::FromHandle(g_mainFrameHwnd);
        if (mainFrame) {
            QX_LOG("%s", "Starting CEF ConnectionWizardBackgroundWnd\n");
            // The wizard belongs to this handler. OnConnectionWizardCompleted deletes it, or the
            // destructor does if the sign-in is given up earlier.
            m_pCW = m_services.makeWizard(m_pAuth);
            if (m_pCW) {
                if (m_pCW->Create(nullptr, "Connection Wizard", WS_CHILD, RECT{}, mainFrame,
                                  IDD_CONNECTION_WIZARD)) {
                    m_pCW->ShowWindow(SW_HIDE);
                } else {
                    QxhVerifyFail(
                        "m_pCW->Create(AfxRegisterWndClass(NULL), \"Connection Wizard\", WINDOW_SYTLE, rect, "
                        "AppServices().GetMainFrame(), IDD_CONNECTION_WIZARD) == TRUE",
                        __FILE__, __LINE__, nullptr);
                    delete m_pCW;
                    m_pCW = nullptr;
                }
                return;
            }
            QxhVerifyFail("m_pCW", __FILE__, __LINE__, nullptr);
        }
    }
    // Reached when the wizard is disabled, or when there is no main frame or no wizard object. In
    // the disabled case the call merely marks the wizard as done, and the registration messages or
    // the timer decide the rest.
    OnConnectionWizardCompleted(false);
}

// Ends the wizard's part. For SIPv2 with the wizard enabled, the registration state at this moment
// decides: registered goes on to the token check, anything else ends the sign-in.
void SignInHandler::OnConnectionWizardCompleted(bool showError) {
    m_cwCompleted = true;
    delete m_pCW;
    m_pCW = nullptr;
    if (m_pAuth->GetAuthAndConnType() != SIPv2 || m_cwDisabled) return;
    if (m_pAuth->IsSipRegistered()) {
        StartAuthTokenCheck();
        return;
    }
    EndLogin(showError, "");
}

void SignInHandler::StartAuthTokenCheck() {
    // A registration that arrives while the wizard is still running stops here.
    // OnConnectionWizardCompleted calls again later and finds the user registered.
    if (!m_cwDisabled && !m_cwCompleted) return;
    if (!m_pAuth->GetAuthToken().empty()) {
        PostLoginCompletedMessage();
    } else {
        // Registration can be done before the auth token is there, so the timer polls for it and
        // OnTimer finishes the sign-in.
        m_authTokenCheckStart = NowSeconds();
        SetTimer(kAuthTokenTimer, kAuthTokenCheckMs, nullptr);
    }
    // Cleared even while the token timer still runs, so another registered message does not start
    // a second check.
    m_loginInProgress = false;
}

// The page is called only when an error is to be shown and a primary browser exists. JsLiteral
// turns the text into a script literal, so quotes in it cannot break the call.
void SignInHandler::EndLogin(bool showError, const std::string& text) {
    m_loginInProgress = false;
    if (m_waitCursorShown) {
        WaitCursor::End();
        m_waitCursorShown = false;
    }
    if (showError && GetGlobalPrimaryBrowser())
        ExecuteJavascript("loginError(" + JsLiteral(text) + ")");
}

void SignInHandler::PostLoginCompletedMessage() {
    QX_LOG("%s", "Posting LOGIN_FLOW_FMS2_AUTH_COMPLETED\n");
    // The successful path does not go through EndLogin, so the wait cursor has to be ended here
    // too.
    if (m_waitCursorShown) {
        WaitCursor::End();
        m_waitCursorShown = false;
    }
    // Posted rather than called: the post-login work runs later from the main frame's message
    // loop, outside this handler's timer or registration code.
    QXHMsg::Post(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_FMS2_AUTH_COMPLETED, 0);
}

void SignInHandler::RunNetworkTestsFromSignin() {
    QX_LOG("%s", "Enter RunNetworkTestsFromSignin.");
    // The tests need a running connection manager but no real user, so a fixed name without tokens
    // is set. No login timer or wait cursor is started.
    m_pAuth->SetUserCredentials("testuser", "", "", false, "");
    GallwentProxy::Inst().SetLocalDisplayName("testuser");
    if (GallwentProxy::Inst().IsStarted() || m_services.startGallwent()) {
        if (g_mainFrameHwnd) QXHMsg::Post(g_mainFrameHwnd, WM_SHOW_ELSMERE_WIZARD, 2, 1);
    } else {
        QX_LOG("%s", "RunNetworkTestsFromSignin: failed to init Gallwent.");
    }
}

void SignInHandler::OnTimer(UINT_PTR id) {
    if (id == kSipLoginTimer) {
        // Windows timers repeat until they are killed, and this one is meant to fire once per
        // sign-in.
        KillTimer(kSipLoginTimer);
        QX_LOG("%s", "FMS2LoginWindow::OnTimer: SIP login timed out");
        m_pAuth->SetSipLoginTimedOut(true);
        // Without the wizard nothing else would end this sign-in: the page would wait forever.
        if (m_cwDisabled && m_loginInProgress) EndLogin(true, "");
    } else if (id == kAuthTokenTimer) {
        const bool tokenPresent = !m_pAuth->GetAuthToken().empty();
        if (tokenPresent)
            QX_LOG("%s", "FMS2LoginWindow::OnTimer: auth token set, stopping auth token check");
        // With whole seconds, more than 1 means at least 2: started at 10, the check goes on at 11
        // and gives up at 12. The real wait is therefore somewhere above one second, plus the time
        // to the next tick.
        const bool waitedTooLong = NowSeconds() - m_authTokenCheckStart > 1;
        if (waitedTooLong) QX_LOG("%s", "FMS2LoginWindow::OnTimer: auth token check timed out");
        if (tokenPresent || waitedTooLong) {
            KillTimer(kAuthTokenTimer);
            // Completion is posted in both cases, so a token that does not arrive delays the
            // sign-in but does not stop it.
            PostLoginCompletedMessage();
        }
    }
    CWnd::OnTimer(id);
}

LRESULT SignInHandler::OnSipRegistrationStatus(WPARAM wParam, LPARAM) {
    // Not being registered is no failure here; a refusal is judged by the reply together with its
    // response code.
    if (wParam != 1) return 0;
    KillTimer(kSipLoginTimer);
    m_pAuth->SetSipRegistrationResult(true, m_rememberMe, false, true);
    if (m_loginInProgress) StartAuthTokenCheck();
    return 0;
}

// The reply message carries no code of its own, so the last one is kept for OnSipRegistrationReply
// and has to be handled before the reply.
LRESULT SignInHandler::OnSipRegistrationResponseCode(WPARAM wParam, LPARAM) {
    m_lastResponseCode = static_cast<std::uint32_t>(wParam);
    return 0;
}

LRESULT SignInHandler::OnSipRegistrationReply(WPARAM wParam, LPARAM) {
    // Only 401 and 480 end the attempt. With other codes the login timer keeps running and the
    // registration may still succeed.
    if (wParam != 1 || (m_lastResponseCode != 401 && m_lastResponseCode != 480)) return 0;
    KillTimer(kSipLoginTimer);
    // 480 is passed on as a flag of its own, which lets the authentication object tell it from
    // 401. With the wizard enabled, the page is not told here; the wizard's completion ends the
    // sign-in.
    m_pAuth->SetSipRegistrationResult(false, false, m_lastResponseCode == 480, true);
    if (m_cwDisabled) EndLogin(true, "");
    return 0;
}

void SignInHandler::OnConnectionAttemptCount(std::uint32_t count) {
    // The time-out, its start and timer 39 belong to the UI thread.
    if (!m_hWnd || !QXHMsg::Post(m_hWnd, WM_CONNECTION_ATTEMPT_COUNT, count, 0))
        QX_LOG("%s", "Connection attempt count not delivered: no sign-in window.");
}

LRESULT SignInHandler::OnConnectionAttemptCountMessage(WPARAM wParam, LPARAM) {
    const std::uint32_t count = static_cast<std::uint32_t>(wParam);
    // A count of 10 gives 10 * 7 = 70 seconds; a count of 3 is raised to 6 and gives 42.
    m_sipLoginTimeoutSec = std::max(count, kMinAttempts) * kAttemptSeconds;
    const std::int64_t elapsed = NowSeconds() - m_sipLoginStart;
    if (elapsed < 0 || elapsed >= static_cast<std::int64_t>(m_sipLoginTimeoutSec)) return 0;
    KillTimer(kSipLoginTimer);
    // Armed with what is left rather than the full time: with 70 seconds allowed and 12 gone, the
    // timer gets 58000 ms. The wait is thus still counted from DoLogin.
    SetTimer(kSipLoginTimer, static_cast<UINT>((m_sipLoginTimeoutSec - elapsed) * 1000), nullptr);
    return 0;
}

// The handler pointer is not owned. It stays valid because the handler destroys this observer in
// its own destructor.
SipRegistrationObserverWin::SipRegistrationObserverWin(std::shared_ptr<SipGallwent> sipGallwent,
                                                       SignInHandler* handler)
    : SipRegistrationObserver(std::move(sipGallwent)), m_handler(handler) {}

SipRegistrationObserverWin::~SipRegistrationObserverWin() = default;

// The address of the subject tells which value changed. Results are posted to the handler's
// window, so its members are touched on the window's thread, whichever thread the notification
// comes from.
void SipRegistrationObserverWin::Update(Subject* subject) {
    if (!subject || !m_handler || !m_spSipGallwent) return;
    auto& model = m_spSipGallwent->m_model;
    const HWND window = m_handler->GetSafeHwnd();
    if (subject == &model.registrationStatus) {
        const bool registered = model.registrationStatus.Get();
        QX_LOG("FMS2LoginWindow::SipRegistrationObserverWin::Update: Registration status = %s",
               registered ? "REGISTERED" : "NOT REGISTERED");
        QXHMsg::Post(window, SignInHandler::WM_SIP_REGISTRATION_STATUS, registered ? 1 : 0, 0);
    } else if (subject == &model.registrationResponseCode) {
        const unsigned code = model.registrationResponseCode.Get();
        QX_LOG(
            "FMS2LoginWindow::SipRegistrationObserverWin::Update: Registration response code = %u",
            code);
        QXHMsg::Post(window, SignInHandler::WM_SIP_REGISTRATION_RESPONSE_CODE, code, 0);
    } else if (subject == &model.registrationReply) {
        const bool reply = model.registrationReply.Get();
        QX_LOG("FMS2LoginWindow::SipRegistrationObserverWin::Update: Registration reply = %s",
               reply ? "YES" : "NO");
        QXHMsg::Post(window, SignInHandler::WM_SIP_REGISTRATION_REPLY, reply ? 1 : 0, 0);
    } else if (subject == &model.loggingOut) {
        // This and the user settings change are only logged; no message goes to the handler for
        // them.
        QX_LOG("FMS2LoginWindow::SipRegistrationObserverWin::Update: IsLoggingOut = %s",
               model.loggingOut.Get() ? "YES" : "NO");
    } else if (subject == &model.sipUserSettings) {
        QX_LOG("FMS2LoginWindow::SipRegistrationObserverWin::Update: SipUserSettings is %snull",
               model.sipUserSettings.Get() ? "not " : "");
    }
}
