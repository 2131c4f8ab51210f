#pragma once
// The connection wizard's logic: after the fleet service accepted the user, it checks over a
// few seconds that the station can work (a usable address, the fleet service, SIP, a TURN
// relay, the internet), asks the user questions when something is missing, and ends with
// the sign-in completed or a sign-out. All output goes through the virtual operations, which
// the background window (ConnectionWizardBackgroundWnd) turns into page calls.
//
// Threads: everything runs on the UI thread except the status-check thread, which polls and
// sets the check flags (atomic, they only turn true) and reaches the UI thread only by
// posting WM_TIMER 32 to the window.

#include <atomic>
#include <memory>
#include <string>

#include "Dovarin/AfxThreadWrapper.h"
#include "win32/Types.h"

class CWnd;
class FMS2UserAuthentication;
class Mervalt;
class StationServices;
namespace ServiceReachability {
struct FullReachabilityInfo;
}

class ConnectionWizardBase {
public:
    static constexpr UINT_PTR TIMER_CW_RETRY_CONNECTION = 32;
    static constexpr UINT_PTR TIMER_CW_FINISH_ANIMATE = 33;
    static constexpr UINT kRetryIntervalMs = 3500;
    static constexpr UINT kFinishAnimateMs = 300;
    static constexpr int kStateCount = 17;

    // services: the application's texts and network management.
    ConnectionWizardBase(FMS2UserAuthentication* auth, bool signInMode, bool checkFms2Service,
                         StationServices& services);
    virtual ~ConnectionWizardBase();
    ConnectionWizardBase(const ConnectionWizardBase&) = delete;
    ConnectionWizardBase& operator=(const ConnectionWizardBase&) = delete;

    // Output, in the order of the page's wizard view.
    virtual CWnd* GetWnd() = 0;
    virtual LRESULT DefaultProc() = 0;
    virtual void Exit(bool signOut);
    virtual void ShowErrorMessageText(bool show) = 0;
    virtual void ShowButton1(bool show) = 0;
    virtual void ShowButton3(bool show) = 0;
    virtual void SetQuestionText(const std::string& text) = 0;
    virtual void SetConnectionMessage(const std::string& text) = 0;
    virtual void SetErrorText(const std::string& text) = 0;
    virtual void SetButton1Text(const std::string& text) = 0;
    virtual void SetButton3Text(const std::string& text) = 0;
    virtual void ShowLoginConnectionError() = 0;
    virtual void SetBreakLocation(int location) { m_breakLocation = location; }
    virtual void AnimateLoginConnection() = 0;
    // The page's loginError with the failure text (line feeds already made blanks by the
    // window); called before the wizard exits after a failed attempt.
    virtual void ShowLoginFailure(const std::string& text) = 0;

    // The page's buttons (UI thread).
    void OnButton1();
    void OnButton3();
    // Ends the wizard at once, as if it was left without success.
    void ForcedExit();

    int GetState() const { return m_state; }
    int GetBreakLocation() const { return m_breakLocation; }
    const std::string& QuestionText(int state) const { return m_questionTexts[state]; }

protected:
    StationServices& m_services;  // the application's texts and network management
    // WM_CREATE: starts the first connection attempt.
    void OnCreateCommon();
    void OnTimerCommon(UINT_PTR id);
    void EvaluateResults();
    void SetState(int state);
    void StopChecks();
    // The network-management object (the application's); tests give their own.
    virtual std::shared_ptr<Mervalt> GetNetworkManagement();
    // -1 link-local, 0 none, 1 valid.
    static int ClassifyIp(const std::string& address);

private:
    class StatusCheckThread : public AfxThreadWrapper {
    public:
        explicit StatusCheckThread(ConnectionWizardBase& wizard) : m_wizard(wizard) {}
        ~StatusCheckThread() override { Stop(); }

    protected:
        void Run() override;

    private:
        ConnectionWizardBase& m_wizard;
    };

    void checkConnectivity();
    void checkWirelessAdapter();
    void checkEthernetAdapter();
    void CheckAdapterType(int type);
    void LaunchWirelessUtility();
    void PollStatus();
    void LogResults();
    bool AllChecksPassed() const { return m_fmsOk && m_sipOk && m_turnOk; }
    bool SipOutcomeKnown() const;
    bool KZhasValidIP();
    void CheckSipAndTurn();
    bool CheckFms2Service();
    bool GetReachabilityInfo(ServiceReachability::FullReachabilityInfo& info, bool& fresh);
    void SetTimer(UINT_PTR id, UINT ms);
    void KillTimer(UINT_PTR id);

    std::string m_questionTexts[kStateCount];
    FMS2UserAuthentication* m_pAuth;
    const bool m_signInMode;
    const bool m_checkFms2Service;
    int m_state = 0;
    int m_prevState = 0;
    int m_stateBeforeAttempt = 0;
    int m_breakLocation = 0;
    // Written by the status-check thread, read by the UI thread; they only turn true.
    std::atomic<bool> m_hasValidIp{false}, m_hasInternet{false}, m_fmsOk{false}, m_sipOk{false},
        m_turnOk{false};
    bool m_creating = false;
    bool m_inTimer = false;
    bool m_firstPass = false;
    bool m_continueCompletes = false;
    int m_retryCount = 0;
    // Status-check thread only: what the status log shows.
    std::string m_internalIps, m_externalIp;
    int m_fmsStatus = 0, m_sipStatus = 0, m_userReady = 0;
    std::atomic<HWND> m_postWindow{nullptr};  // where the thread posts timer 32
    std::unique_ptr<StatusCheckThread> m_statusThread;
};
