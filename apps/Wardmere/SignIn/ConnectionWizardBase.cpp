/*
 * Drives a sign-in through connection attempts until the user is let in, asked something or signed
 * out. An attempt starts a polling thread and a retry timer; the thread sets check flags, and the
 * timer handler reads them to finish, go on waiting or give up. When an attempt begun by
 * EvaluateResults fails, the flags choose the next question; when one begun by a retry step fails,
 * that step is run again. m_inTimer tells the uses apart: the same functions start an attempt on a
 * click and judge its result when the timer calls them.
 */
#include "apps/Wardmere/SignIn/ConnectionWizardBase.h"

#include "Anvelle/IpAddressNameMapping.h"
#include "Anvelle/Logger.h"
#include "Anvelle/TimeUtils.h"
#include "Anvelle/Verify.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Cindral/HttpUtils.h"
#include "Cindral/QxUtil.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Hobrin/Hobrin.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/StatusRecord.h"
#include "mfc/Wnd.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/SipGallwent/ServiceReachability/ServiceReachability.h"
#include "win32/Constants.h"
#include "win32/Window.h"

namespace {

// Failing ticks that are only counted before one may judge the attempt: at 3500 ms each, those at
// 3.5, 7 and 10.5 s count and the one at 14 s decides.
constexpr int kMaxRetries = 3;
constexpr std::int64_t kReachabilityFreshMs = 20000;
constexpr const char* kProblemText = "There was a problem with your connection.";

// The one place the wizard asks whether the internet answers.
bool HasInternet(int timeoutMs) {
    return HttpUtils::HasInternet(timeoutMs);
}

}  // namespace

ConnectionWizardBase::ConnectionWizardBase(FMS2UserAuthentication* auth, bool signInMode,
                                           bool checkFms2Service, StationServices& services)
    : m_services(services),
      m_pAuth(auth),
      m_signInMode(signInMode),
      m_checkFms2Service(checkFms2Service) {
    // The index is the state number given to SetState; slots 3 and 15 stay empty strings.
    m_questionTexts[0] = "None.";
    m_questionTexts[1] = "Would you like to connect through your wireless adapter?";
    m_questionTexts[2] =
        "Your wireless adapter is disabled. Right click your wireless adapter in the window that will "
        "appear and select \"Enable\". Then click \"Retry\".";
    m_questionTexts[4] =
        "You are currently not connected to a wireless network. We will open your wireless software "
        "where you can connect to your network. When you are done please click \"Retry\".";
    m_questionTexts[5] = "Would you like to connect through an Ethernet connection?";
    m_questionTexts[6] =
        "Your ethernet adapter is disabled. Right click your ethernet adapter in the window that will "
        "open and select \"Enable\". Then click \"Retry\".";
    m_questionTexts[7] =
        "Your wireless adapter has an invalid IP address, this is likely due to a DHCP Error. Please "
        "contact support for assistance.";
    m_questionTexts[8] =
        "Your ethernet adapter has an invalid IP address, this is likely due to a DHCP Error. Please "
        "contact support for assistance.";
    m_questionTexts[9] = "If your ethernet cable is not securely connected, please connect it now.";
    m_questionTexts[10] = m_services.GetUIManager().GetText(94);
    m_questionTexts[11] = m_services.GetUIManager().GetText(95);
    m_questionTexts[12] = m_services.GetUIManager().GetText(96);
    m_questionTexts[13] = m_services.GetUIManager().GetText(131);
    m_questionTexts[14] =
        "Please wait while we check for connectivity to the Morvessa Vuradi Telehealth Network...";
    m_questionTexts[16] = m_services.GetUIManager().GetText(97);
    m_statusThread = std::make_unique<StatusCheckThread>(*this);

    // A stale measurement would decide SIP and TURN on old facts: ask for a fresh one now.
    ServiceReachability::FullReachabilityInfo info;
    bool fresh = false;
    if (GetReachabilityInfo(info, fresh) && !fresh) {
        GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
        if (sip && !sip->RefreshServiceReachability())
            QxhVerifyFail("pConnMgrSip->RefreshServiceReachability()", __FILE__, __LINE__, nullptr);
    }
}

ConnectionWizardBase::~ConnectionWizardBase() {
    // Only the thread is stopped, as StopChecks would reach the pure virtual GetWnd after the
    // derived window is gone. A derived class has to call StopChecks in its own destructor, while
    // that still works.
    if (m_statusThread) m_statusThread->Stop();
}

std::shared_ptr<Mervalt> ConnectionWizardBase::GetNetworkManagement() {
    return m_services.GetMervalt();
}

void ConnectionWizardBase::SetTimer(UINT_PTR id, UINT ms) {
    if (CWnd* wnd = GetWnd()) wnd->SetTimer(id, ms, nullptr);
}

void ConnectionWizardBase::KillTimer(UINT_PTR id) {
    if (CWnd* wnd = GetWnd()) wnd->KillTimer(id);
}

bool ConnectionWizardBase::SipOutcomeKnown() const {
    // An answer, a timeout and a completed registration all count, so this can be true for a
    // failed sign-in. Without a sign-in object it is false.
    return m_pAuth && (m_pAuth->IsSipResultKnown() || m_pAuth->IsSipLoginTimedOut() ||
                       m_pAuth->IsSipRegistered());
}

void ConnectionWizardBase::OnCreateCommon() {
    // This call does not come from the timer, so EvaluateResults starts the first attempt; the
    // flag makes checkConnectivity set up state 14 directly instead of through SetState.
    m_creating = true;
    EvaluateResults();
    m_creating = false;
}

void ConnectionWizardBase::SetState(int state) {
    // An unknown number becomes state 1, which also keeps the index inside m_questionTexts: 0 and
    // 17 would both show question 1.
    if (state < 1 || state > 16) state = 1;
    m_prevState = m_state;
    m_state = state;
    ShowButton3(true);
    SetQuestionText(m_questionTexts[state]);
    switch (state) {
        case 1:
            SetButton1Text("Yes");
            SetButton3Text("No");
            SetBreakLocation(1);
            break;
        case 5:
            SetButton1Text("Yes");
            SetButton3Text("No");
            SetBreakLocation(1);
            break;
        case 2:
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
        case 13:
            SetButton1Text("Retry");
            SetButton3Text("Skip");
            SetBreakLocation(1);
            break;
        case 10:
            SetErrorText("");
            SetConnectionMessage(m_services.GetUIManager().GetText(133));
            ShowButton1(false);
            SetButton3Text("Continue");
            SetBreakLocation(2);
            m_continueCompletes = true;
            break;
        case 11:
            SetErrorText(kProblemText);
            SetButton1Text("Retry");
            SetButton3Text("Cancel");
            SetBreakLocation(2);
            break;
        case 12:
            SetErrorText(kProblemText);
            SetButton1Text("Retry");
            SetButton3Text("Continue");
            SetBreakLocation(2);
            m_continueCompletes = true;
            break;
        case 14:
            SetButton1Text("Cancel");
            ShowButton3(false);
            break;
        case 16:
            ShowButton1(true);
            SetButton1Text("Yes");
            SetButton3Text("No");
            break;
        default:
            break;  // 3 and 15: no transition enters them
    }
}

void ConnectionWizardBase::checkConnectivity() {
    // Remembered before state 14 replaces it, so that a failed attempt can return to the step that
    // asked for it.
    m_stateBeforeAttempt = m_state;
    if (m_creating) {
        SetQuestionText(m_questionTexts[14]);
        ShowButton1(true);
        SetButton1Text("Cancel");
        ShowButton3(false);
        m_prevState = m_state;
        m_state = 14;
    } else {
        SetState(14);
    }
    SetConnectionMessage("");
    m_retryCount = 0;
    QX_LOG("%s", "{CW} Starting connection attempt");
    AnimateLoginConnection();
    // A running thread is kept, as its flags serve the new attempt too. The window handle must be
    // stored before Start, because the thread posts to it as soon as the checks pass.
    if (!m_statusThread->IsRunning()) {
        CWnd* wnd = GetWnd();
        m_postWindow = wnd ? wnd->GetSafeHwnd() : nullptr;
        m_statusThread->Start();
        if (std::shared_ptr<Mervalt> network = GetNetworkManagement())
            if (auto active = network->GetActiveAdapter();
                active && active->type == NetworkAdapter::kWireless && !active->networkName.empty())
                QX_LOG("Connected over Wifi to %s.", active->networkName.c_str());
    }
    SetTimer(TIMER_CW_RETRY_CONNECTION, kRetryIntervalMs);
}

void ConnectionWizardBase::EvaluateResults() {
    m_continueCompletes = false;
    // Outside the timer there is no result to judge yet, so an attempt is started and marked as a
    // first pass; the timer calls back here if it fails.
    if (!m_inTimer) {
        m_firstPass = true;
        checkConnectivity();
        return;
    }
    m_firstPass = false;
    // The tests go from the most basic need upward: no address gives 1, no SIP 11, no TURN 12, and
    // a missing fleet service alone 10. With everything in place the wizard leaves.
    if (!m_hasValidIp) {
        SetState(1);
    } else if (m_hasInternet) {
        if (!m_sipOk)
            SetState(11);
        else if (!m_turnOk)
            SetState(12);
        else if (m_fmsOk || !m_checkFms2Service)
            Exit(false);
        else
            SetState(10);
    } else if (m_checkFms2Service && m_fmsOk) {
        SetState(m_sipOk ? 12 : 11);
    } else {
        SetState(13);
    }
}

void ConnectionWizardBase::OnButton1() {
    // Only a real click clears the error text; a step replayed by the timer leaves it as it is.
    if (!m_inTimer) ShowErrorMessageText(false);
    switch (m_state) {
        case 1:
            checkWirelessAdapter();
            break;
        case 2:
        case 4:
        case 7:
            // A click on Retry starts a new attempt. If that fails, the timer replays this case
            // and the adapters are inspected instead, which picks the next advice.
            if (m_inTimer)
                checkWirelessAdapter();
            else
                checkConnectivity();
            break;
        case 5:
            checkEthernetAdapter();
            break;
        case 6:
        case 8:
        case 9:
            if (m_inTimer)
                checkEthernetAdapter();
            else
                checkConnectivity();
            break;
        case 10:
            EvaluateResults();
            break;
        case 11:
        case 12:
            // The checks accept a measurement at most 20 s old, so a new one is requested before
            // the next attempt starts.
            if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
                sip && !sip->RefreshServiceReachability())
                QxhVerifyFail("pConnMgrSip->RefreshServiceReachability()", __FILE__, __LINE__,
                              nullptr);
            EvaluateResults();
            break;
        case 13:
            if (m_prevState == 5 || m_prevState == 6 || m_prevState == 9) {
                if (m_inTimer)
                    checkEthernetAdapter();
                else
                    checkConnectivity();
            } else if (m_prevState == 1 || m_prevState == 2 || m_prevState == 4) {
                if (m_inTimer)
                    checkWirelessAdapter();
                else
                    checkConnectivity();
            } else {
                EvaluateResults();
            }
            break;
        case 14:
            SetQuestionText("\t\tCancelling connectivity check...");
            StopChecks();
            SetState(16);
            break;
        case 16:
            Exit(true);
            break;
        default:
            break;
    }
}

void ConnectionWizardBase::OnButton3() {
    if (!m_inTimer) ShowErrorMessageText(false);
    switch (m_state) {
        case 1:
            SetState(5);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 13:
            SetState(16);
            break;
        case 10:
        case 11:
        case 12:
            // Continue in states 10 and 12 runs the retry tick by hand. Cancel in state 11,
            // without SIP, runs the finish step, which shows the failure text because that state
            // set break location 2.
            if (m_continueCompletes)
                OnTimerCommon(TIMER_CW_RETRY_CONNECTION);
            else if (!m_sipOk)
                OnTimerCommon(TIMER_CW_FINISH_ANIMATE);
            else
                Exit(false);
            break;
        case 16:
            EvaluateResults();
            break;
        default:
            break;
    }
}

void ConnectionWizardBase::ForcedExit() {
    QX_LOG("%s", "Forced exit requested by a caller.");
    Exit(false);
}

void ConnectionWizardBase::checkWirelessAdapter() {
    CheckAdapterType(NetworkAdapter::kWireless);
}

void ConnectionWizardBase::checkEthernetAdapter() {
    CheckAdapterType(NetworkAdapter::kWired);
}

void ConnectionWizardBase::CheckAdapterType(int type) {
    bool anyValid = false, anyLinkLocal = false;
    int count = 0;
    if (std::shared_ptr<Mervalt> network = GetNetworkManagement()) {
        for (const NetworkAdapter& adapter : network->Adapters()) {
            if (adapter.type != type || adapter.loopback) continue;
            ++count;
            const int kind = ClassifyIp(adapter.address);
            anyValid |= kind == 1;
            anyLinkLocal |= kind == -1;
        }
    }
    const bool wireless = type == NetworkAdapter::kWireless;
    if (anyValid) {
        checkConnectivity();
    } else if (anyLinkLocal) {
        SetState(wireless ? 7 : 8);
    } else if (count > 0) {
        SetState(wireless ? 4 : 9);
        if (wireless) LaunchWirelessUtility();
    } else {
        // Reached when no adapter of the type is listed, and also when there is no network object.
        SetState(wireless ? 2 : 6);
        QxUtil::runProcess("control.exe netconnections", nullptr, 0, 1, nullptr);
    }
}

void ConnectionWizardBase::LaunchWirelessUtility() {
    QX_LOG("%s", "{CW} launching wireless utility");
    std::string custom;
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                     "WirelessUtilityPath", &custom, "", 1024);
    // A configured path wins outright: the built-in choices are not tried even if starting it
    // fails.
    if (!custom.empty()) {
        QX_LOG("{CW} launching custom wireless utility %s", custom.c_str());
        QxUtil::runProcess(custom.c_str(), nullptr, 0, 1, nullptr);
        return;
    }
    if (!QxUtil::runProcess(
            "C:\\Program Files\\Dell\\Dell ControlPoint\\Connection Manager\\Dell.UCM.exe -show",
            nullptr, 0, 1, nullptr))
        QxUtil::runProcess("rundll32.exe C:\\Windows\\System32\\van.dll,RunVAN", nullptr, 0, 0,
                           nullptr);
}

int ConnectionWizardBase::ClassifyIp(const std::string& address) {
    if (address.size() < 7 || address == "0.0.0.0") return 0;
    if (IpAddressNameMapping::IsLinkLocal(address)) return -1;
    return 1;
}

void ConnectionWizardBase::StatusCheckThread::Run() {
    while (!IsCancelled()) {
        m_wizard.PollStatus();
        m_wizard.LogResults();
        // Posting the retry tick lets the UI thread finish without waiting for the next 3.5 s
        // tick. The outcome must be known too, as the tick would otherwise change nothing. The
        // thread then ends, since no check is left to poll.
        if (m_wizard.AllChecksPassed() && m_wizard.SipOutcomeKnown()) {
            if (HWND window = m_wizard.m_postWindow)
                PostMessageA(window, WM_TIMER, TIMER_CW_RETRY_CONNECTION, 0);
            return;
        }
        if (!SleepFor(300)) return;
    }
}

void ConnectionWizardBase::PollStatus() {
    // Without a usable address the later checks are pointless, so the round ends here. Flags stay
    // set between rounds and attempts, so a retry works on what is still missing.
    if (!m_hasValidIp && !(m_hasValidIp = KZhasValidIP())) return;
    // A fleet service that need not be checked counts as passed, or AllChecksPassed could not
    // become true.
    if (!m_fmsOk) m_fmsOk = m_checkFms2Service ? CheckFms2Service() : true;
    if (!m_sipOk || !m_turnOk) CheckSipAndTurn();
    m_userReady = SipOutcomeKnown() ? 1 : 0;
    // Evidence already at hand comes first, and the timed internet request runs last. The fleet
    // service counts as proof of a connection here even when its own check is switched off.
    if (!m_hasInternet)
        m_hasInternet = m_sipOk || m_turnOk || CheckFms2Service() || HasInternet(1000);
}

bool ConnectionWizardBase::CheckFms2Service() {
    const int status = Hobrin::monitor__checkFms2Service();
    m_fmsStatus = status;
    return status == 1;
}

bool ConnectionWizardBase::KZhasValidIP() {
    std::shared_ptr<Mervalt> network = GetNetworkManagement();
    std::optional<NetworkAdapter> active = network ? network->GetActiveAdapter() : std::nullopt;
    const std::string address = active && !active->address.empty() ? active->address : "0.0.0.0";
    QX_LOG("Active NetworkAdapter %s IP %s", active ? active->name.c_str() : "NONE",
           address.c_str());
    if (!active) return false;
    NetworkStatusInfo status;
    Gallwent::Inst().GetNetworkStatusInfo(status);
    m_internalIps = status.internalAddress;
    m_externalIp = status.externalAddress;
    const int kind = ClassifyIp(address);
    if (kind == -1) network->Update();
    return kind == 1;
}

void ConnectionWizardBase::CheckSipAndTurn() {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    bool sipOk = sip && sip->IsRegistered();
    bool turnOk = false;
    ServiceReachability::FullReachabilityInfo info;
    bool fresh = false;
    // SIP passes when registered or, failing that, when a fresh measurement found a signaling
    // server; TURN has only the measurement to go by. m_sipOk therefore does not mean signed in,
    // which is why SipOutcomeKnown is asked separately.
    if (GetReachabilityInfo(info, fresh) && fresh) {
        if (!sipOk) sipOk = info.m_infoSignaling.m_numReachable > 0;
        turnOk = info.m_infoMediaRelay.m_numReachable > 0;
    }
    m_sipStatus = sipOk ? 1 : 0;
    if (sipOk) m_sipOk = true;
    if (turnOk) m_turnOk = true;
}

// The return value says only that a SIP object exists; whether info may be relied on is in fresh.
bool ConnectionWizardBase::GetReachabilityInfo(ServiceReachability::FullReachabilityInfo& info,
                                               bool& fresh) {
    fresh = false;
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip) {
        QxhVerifyFail("pConnMgrSip", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (!sip->GetServiceReachabilityInfo(info)) return true;  // nothing measured yet: not fresh
    if (info.m_timestampMs < 0) return true;
    const std::int64_t now = TimeUtils::GetCurTimeSinceBoot64();
    if (now < 0 || info.m_timestampMs > now) {
        QxhVerifyFail("allTimesValid", __FILE__, __LINE__, nullptr);
        return true;
    }
    // A measurement taken at 100000 is fresh at 118000 (18000 ms old) and stale at 120001 (20001
    // ms old).
    fresh = now - info.m_timestampMs <= kReachabilityFreshMs;
    return true;
}

void ConnectionWizardBase::LogResults() {
    QX_LOG(
        "{CW} Establishing Connection: Internal IP(s): %s External IP: %s FMS Server: %s SIP Server: %d UserReady: %d ",
        m_internalIps.c_str(), m_externalIp.c_str(),
        StatusRecord::StatusToString(m_fmsStatus).c_str(), m_sipStatus, m_userReady);
}

void ConnectionWizardBase::StopChecks() {
    KillTimer(TIMER_CW_FINISH_ANIMATE);
    KillTimer(TIMER_CW_RETRY_CONNECTION);
    m_statusThread->Stop();
}

void ConnectionWizardBase::OnTimerCommon(UINT_PTR id) {
    // While the flag is set, OnButton1 and EvaluateResults judge the finished attempt instead of
    // starting one. It is written again on the last line, after Exit may have run, so Exit must
    // not destroy this object.
    const bool wasInTimer = m_inTimer;
    m_inTimer = true;
    if (id == TIMER_CW_RETRY_CONNECTION) {
        if (!AllChecksPassed() && m_retryCount < kMaxRetries) {
            ++m_retryCount;
        } else if (m_hasValidIp && m_sipOk) {
            // Address and SIP are there, and either everything passed or the retries are used up.
            // A missing relay or fleet service no longer holds the sign-in back, but an unknown
            // SIP outcome does: nothing is stopped, so a running timer asks again at its next
            // tick.
            if (SipOutcomeKnown()) {
                StopChecks();
                ShowButton1(false);
                ShowButton3(false);
                if (m_pAuth && m_pAuth->IsSipRegistered()) {
                    QX_LOG("%s", "TIMER_CW_RETRY_CONNECTION reports authentication successful");
                    SetConnectionMessage("Authentication Successful!");
                    SetQuestionText("");
                    SetBreakLocation(4);
                } else {
                    SetBreakLocation(2);
                }
                SetTimer(TIMER_CW_FINISH_ANIMATE, kFinishAnimateMs);
            }
        } else {
            StopChecks();
            ShowLoginConnectionError();
            // After a first pass the flags pick the question. Otherwise the state from before the
            // attempt is put back, and its button 1 step runs again with m_inTimer set.
            if (m_firstPass) {
                if (m_stateBeforeAttempt != 13 && !m_hasValidIp) ShowErrorMessageText(true);
                EvaluateResults();
            } else {
                m_state = m_stateBeforeAttempt;
                OnButton1();
            }
        }
    } else if (id == TIMER_CW_FINISH_ANIMATE) {
        StopChecks();
        QX_LOG("%s", "TIMER_CW_FINISH_ANIMATE handler\n");
        if (m_breakLocation == 2) {
            std::string message;
            // The sign-in object's own reason comes first, then the network text for a timeout or
            // an unreached SIP service. The remaining case only logs, and the page is given an
            // empty message.
            if (m_pAuth && m_pAuth->IsSipResultKnown()) {
                message = m_pAuth->GetLoginFailureText();
            } else if ((m_pAuth && m_pAuth->IsSipLoginTimedOut()) || !m_sipOk) {
                message =
                    "Unable to reach the Morvessa Vuradi Telehealth Network, possibly due to a Network Security "
                    "Appliance setting. \nIf you continue to receive this message, please contact Technical "
                    "Support at " +
                    QxInfoUtil::getTechSupportPhoneNumber() + ".";
            } else {
                QX_LOG(
                    "We should only get here if user was already authenticated (previous attempt). FMS2 user "
                    "authenticated: %s.",
                    m_pAuth && m_pAuth->IsSipRegistered() ? "yes" : "no");
            }
            ShowLoginFailure(message);
        }
        Exit(false);
    } else {
        DefaultProc();
    }
    m_inTimer = wasInTimer;
}

// Serves both ways out, so the argument is ignored here. A registration held without a usable
// address has its result overwritten with false values, and a missing internet connection is
// reported as a login failure.
void ConnectionWizardBase::Exit(bool) {
    QX_LOG("%s", "Leaving CW");
    if (m_pAuth && m_pAuth->IsSipRegistered() && !m_hasValidIp)
        m_pAuth->SetSipRegistrationResult(false, false, false, false);
    if (!m_hasInternet && m_pAuth)
        m_pAuth->ReportLoginFailure("Connection Wizard: No Internet access.", 1,
                                    m_pAuth->GetUserName());
}
