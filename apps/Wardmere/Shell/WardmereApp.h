#pragma once
// The application object: one per process (theApp), built before main in every process of
// the executable (browser process and each engine sub-process). It owns almost every
// long-lived object of the station; other code reaches them through its accessors.
// InitInstance does the work every process needs (engine settings, scheme factories, process
// type, crash callback, the engine's process start-up); only the browser process goes on.
//
// Threads: construction and InitInstance run on the main thread, which becomes the UI thread.
// Later threads read members without a lock; those members are written before they start.
// Lifetime: from the global initialisers until process exit.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Dovarin/QXHWinApp.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/TestCrashFlag.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Shell/CloseSignals.h"
#include "apps/Wardmere/Shell/FleetMonitorSetup.h"
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"
#include "apps/Wardmere/Shell/RestartRequest.h"
#include "apps/Wardmere/SignIn/NetworkTest.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "cef/CefBase.h"
#include "sharedportable/Model/Property.h"
#include "win32/Types.h"

class AudioVideoSetup;
class CefApp;
struct CefMainArgs;
class ElsmereCEF;
struct CefSettings;
class FMS2UserAuthentication;
class IdpOauthHost;
class IdpOauthManager;
class KZController;
class MainFrame;
class MainView;
class Mervalt;
class NamedMutex;
class Norwend;
class QxRtpInboundMessageHandlerKz;
class ReachabilityMonitor;
class RobotState;

class VixaCefSimpleHandler;
class VIXAPostAuthenticationCommandMgr;
class VIXARestfulMessageHandler;
class VIXARouteHandler;
class VixaReferenceHelpManager;
class VixaVuradicareApplicationMgr;
struct CrashCallbackParams;

class WardmereApp : public QXHWinApp, public StationServices {
public:
    WardmereApp();
    ~WardmereApp() override;
    WardmereApp(const WardmereApp&) = delete;
    WardmereApp& operator=(const WardmereApp&) = delete;

    // Start-up of every process; FALSE in every sub-process and wherever browser-process
    // start-up stops. MFC then calls ExitInstance at once.
    BOOL InitInstance() override;
    // In a sub-process: undoes the process-wide registrations and returns 1.
    int ExitInstance() override;
    // Runs the engine's message loop (which pumps every window of the UI thread) until it
    // ends; then the main window goes, and MFC calls ExitInstance.
    BOOL PumpMessage() override;

    // Browser-process start-up (BrowserProcessStartup.cpp), in the order InitInstance runs it.
    // True when another station runs and this one must end; the running one was brought to
    // the front (or, when it did not answer within its own hang allowance, ended).
    bool ExistingWardmereRunning();
    // Called by the engine inside CefInitialize: the main handler, frame, view and browser.
    void OnCefContextInitialized() override;
    // Null when the frame cannot be made (logged); also stored in m_pMainWnd.
    MainFrame* CreateMainFrame();
    // Makes the hidden sign-in window with the command line's user name.
    bool DoLoginAndFinishInitialization();
    // "https://" + the web-application host + "/index.html#!/signinIdp".
    std::string GetSignInPageUrl() const;
    // Counts a hang of the running station in the product's video registry key.
    static void LogErrorToRegistry(const char* counterName, const char* timeName);

    // Accessors (none locks anything).
    MainFrame* GetMainFrame() const;
    StationFrame* GetStationFrame() const override;
    // The page's maximise button (UI thread): restores a maximised main frame, else maximises
    // it; nothing before the frame exists.
    void ToggleMainWindowMaximized() override;
    CWnd* GetMainWindow() const override { return m_pMainWnd; }
    CWnd* GetMainViewWindow() const override;
    std::shared_ptr<Mervalt> GetMervalt() const override { return m_mervalt.Get(); }
    void RendererEnded(bool mainBrowser) override { OnRendererEnded(mainBrowser); }
    Farrowby& GetFarrowby() override { return m_farrowby; }
    UIManager& GetUIManager() override { return m_uiManager; }
    bool IsClosing() const { return m_closing; }
    int GetAutoLogoutMinutes() const override { return m_autoLogoutMinutes; }
    // One of 15, 30, 60, 240 (anything else counts as 15); restarts the view's logout timer.
    void SetAutoLogoutMinutes(unsigned minutes) override;
    // The page's sign-out stops the view's logout timer first (UI thread).
    void StopAutoLogoutTimer() override;
    const std::set<int>& GetAllowedAutoLogoutMinutes() const { return m_allowedAutoLogoutMinutes; }
    // The application object handed to the engine in this process (null in a zygote).
    CefRefPtr<CefApp> GetProcessApp() const;
    // The engine settings and main arguments prepared by InitInstance (null before it).
    const CefSettings* GetCefSettings() const { return m_cefSettings.get(); }
    const CefMainArgs* GetCefMainArgs() const { return m_cefMainArgs.get(); }
    // Services of the page's REST routes (WardmereAppPageServices.cpp).
    // The configuration's alternative theme variant in user-interface type 0; false otherwise.
    bool IsThemeOverrideSet() const override;
    // 1 selects the alternative variant, 0 the standard one; only in user-interface type 0.
    void ChangeGlobalTheme(int variant) override;
    std::shared_ptr<VixaReferenceHelpManager> GetReferenceHelpManager() const override;
    // The healthcare-application manager (made by the constructor); empty once released.
    std::shared_ptr<VixaVuradicareApplicationMgr> GetVuradicareAppManager() const override {
        return m_healthcareAppMgr;
    }
    CefRefPtr<VixaCefSimpleHandler> GetMainBrowserHandler() const override;
    // Null when identity-provider login is not available in this run.
    CefRefPtr<VixaCefSimpleHandler> GetIdpBrowserHandler() const;
    CefRefPtr<VixaCefSimpleHandler> GetIdpHeaderBrowserHandler() const override;
    SignInHandler* GetSignInHandler() const override { return m_signInHandler.get(); }

    // Credentials callback of the sign-in object: hands the SIP credentials to the SIP side.
    static bool SetUserCredsCallback(const std::string& stationName, const std::string& sipPassword,
                                     std::string& output, const std::string& authToken);

    // Crash callback of zygote and other sub-processes: leaves the crash to the crash handler.
    static void KZOtherCefProcessCrashCallback(CrashCallbackParams& params);

    // Properties.
    GetOnlyProperty<std::shared_ptr<Mervalt>, WardmereApp, NULL_SYNCH> m_mervalt;
    GetOnlyProperty<std::shared_ptr<RobotState>, WardmereApp, NULL_SYNCH> m_robotState;
    GetOnlyProperty<std::shared_ptr<KZController>, WardmereApp, NULL_SYNCH> m_kzController;
    GetOnlyProperty<std::shared_ptr<QxRtpInboundMessageHandlerKz>, WardmereApp, NULL_SYNCH>
        m_rtpInboundMessageHandler;
    Property<int, NULL_SYNCH> m_robotBlockedMilliseconds;

    // Members that other parts of the station read and write directly.
    FMS2UserAuthentication* m_pFMS2UserAuth = nullptr;  // deleted with the object
    std::unique_ptr<SignInHandler>
        m_signInHandler;  // the hidden sign-in window; released by ExitInstance
    // What every sign-in window is made with; the composition root's, set at start-up.
    SignInHandler::Services m_signInServices;
    NetworkTest m_networkTest;           // the pre-call network test
    std::string m_networkTestsFromPage;  // argument of the page's last network-test request
    FMS2UserAuthentication* GetFMS2UserAuth() const override { return m_pFMS2UserAuth; }
    NetworkTest& GetNetworkTest() override { return m_networkTest; }
    std::string GetNetworkTestsFromPage() const override { return m_networkTestsFromPage; }
    void SetNetworkTestsFromPage(const std::string& request) override {
        m_networkTestsFromPage = request;
    }
    InboundConnectionResult m_inboundConnectionResult;

    // ---- Sign-in wiring (WardmereAppSignIn.cpp) ----
    // The fleet monitor's callbacks, attached at start-up and after each sign-out's new SIP
    // connection manager, detached at sign-out and exit (UI thread).
    HelmsteadFms2PostDataCallbacks& GetFleetCallbacks() { return m_fms2PostDataCallbacks; }
    void AttachFleetCallbacks();
    // Starts the SIP connection manager for a sign-in (SignInHandler's startGallwent service).
    bool StartGallwent();
    // The navigation route's sign-in (REST threads): on the UI thread, unless keepDomain the
    // enterprise domain is cleared, the identity-provider manager gets the domain, and the main
    // browser shows the sign-in page.
    void SetEnterpriseDomainAndSignIn(bool keepDomain);
    // The robot-message handlers the session callback object registers, in
    // HelmsteadCallbackObject::RobotMessageNames() order; filled by the session's wiring.
    // Null while identity-provider login is not set up. Any thread: the REST routes read it
    // while the UI thread makes and releases it.
    std::shared_ptr<IdpOauthManager> GetIdpOauthManager() const override {
        std::lock_guard lock(m_idpOauthManagerMutex);
        return m_idpOauthManager;
    }
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> GetPostAuthCommandMgr() const {
        return m_postAuthCommandMgr;
    }
    // The session commands' environment the route table was made with.
    std::shared_ptr<StationSessionEnvironment> GetSessionEnvironment() const {
        return m_sessionEnvironment;
    }
    // Engine ready, main browser made: the identity-provider manager and, when its login is
    // available, the handlers of its two browsers (kinds 1 and 2).
    void CreateIdpOauthManager();
    HelmsteadFms2PostDataCallbacks m_fms2PostDataCallbacks;
    std::unique_ptr<IdpOauthHost> m_idpOauthHost;
    // ---- end of sign-in wiring ----

    // ---- Hang check, crash handling and restart (HangCheck.cpp, CrashHandling.cpp,
    // RestartRequest.cpp) ----
    // Browser-process start-up calls it once on the UI thread after the main window exists.
    void StartHangCheckThread();
    // The watchdog's body (its own thread); ends the process through the crash handling when
    // the UI thread stops answering.
    void HangCheckThread(HANDLE mainThreadHandle, DWORD mainThreadId);
    // Whether the streaming pre-allocation no longer holds the UI thread: finished, or never
    // started. Any thread.
    bool IsPreAllocationFinished() const { return !m_preAllocationStarted || m_preAllocationDone; }
    // The pre-allocation's starter and its thread set these (any thread).
    void SetPreAllocationStarted() { m_preAllocationStarted = true; }
    void SetPreAllocationDone() { m_preAllocationDone = true; }
    static bool IsMainThreadHung();
    static void KZBrowserCefProcessCrashCallback(CrashCallbackParams& params);
    static void KZRendererCefProcessCrashCallback(CrashCallbackParams& params);
    // Browser process: closes the station after a crash; for another process's crash (type not
    // 0) also reports it, shows the termination message and ends the process. Never returns
    // then.
    void CefProcessCrashPreDump(int processType);
    // The pre-dump request of a renderer (WM_CEF_PROCESS_CRASH_PRE_DUMP): acted on only when the
    // engine has reported a renderer of ours terminated and the sender is a product process.
    // senderProcessId: the process that posted the message (this one for a local post).
    void OnCefProcessCrashPreDumpMessage(WPARAM processType, DWORD senderProcessId);
    // The crash request (WM_CRASH_APP): ends the process abnormally, only for a product
    // process; ignored (0) otherwise.
    LRESULT OnCrashAppMessage(DWORD senderProcessId);
    // The engine's report that a renderer of this browser process has terminated.
    static void NoteRendererTerminated();
    // A renderer's crash notice to this process: the main browser's renderer has the
    // healthcare applications reloaded (unless a crash notice was asked for), any other ends
    // the station through the crash pre-dump.
    static void PostRendererCrashNotice(bool hostsMainBrowser);
    // The engine reports that the renderer of a browser ended (crashed or killed): noted, and
    // the notice its renderer would have sent is sent.
    static void OnRendererEnded(bool mainBrowser);
    static void SetCrashMessageToDisplay(CrashCallbackParams& params);
    static void DisplayCrashMessage(int processType);
    static void PostOtherProcessCrashToFMS(int processType);
    static void BuildTerminationMessage(std::string& caption, std::string& text);
    // Records a restart and asks the main frame to close (Restart), and the relaunch at exit.
    void Restart(bool keepEndpoint, bool restartHelperPrograms, bool keepUserName,
                 bool forgetUser) override;
    const RestartRequest& GetRestartRequest() const { return m_restartRequest; }
    // ExitInstance's relaunch step: starts the program again from the request, or deletes the
    // browser cookies when no restart was asked for. True when nothing failed.
    bool RelaunchOrForgetCookies();
    // First-pass closing of the browser process (CloseApplication.cpp): media engine, SIP,
    // settings and login cache saved. Runs once; UI thread (MainFrame::closeApplication).
    void CloseApplication();
    // ---- end of hang check, crash handling and restart ----

    // ---- connections and session (WardmereAppSession.cpp) ----
    // One implementation each in AppActions / media_engine; these forward with the members.
    void OnConnectToEndpoint(bool skipWizard, bool unused) override;
    void OnCloseApp() override;
    bool SendDisconnectWithResultCode(unsigned resultCode, const std::string& text) override;
    // Logs and sends "ptz -cameraIndex <i> -command <c>[ <value>]" to the robot.
    void SendRobotPTZCommandMessage(int cameraIndex, int command,
                                    const std::string& value) override;
    void SetAltInterfaceAllowed(bool allowed, bool quiet);
    bool IsAltInterfaceAllowed() const { return m_altInterfaceAllowed; }
    void RemoteViewSizePreventingHD(bool value);
    void LogSaveMediaEncryptedSetting() const override;
    // media_engine::StopFarrowby with the application's engine and robot controller.
    void StopFarrowby(bool keepForReconnect);
    // The session's robot state, shared with the inbound handler and the drive control from
    // the session start to its end.
    void InitializeRobotState();
    void ResetRobotState();
    // The SIP manager's callback object for a sign-in: the frame's robot-message handlers
    // registered through it (the one registration path). Null before the main frame exists.
    std::shared_ptr<Gallwent::CallbackObject> MakeGallwentCallbackObject();
    // Start-up, once the main frame exists: the links of the application actions.
    void LinkSessionServices();
    // ---- end of connections and session ----

    // ---- local devices and the audio/video wizard (WardmereAppAudioVideo.cpp) ----
    std::shared_ptr<AudioVideoSetup> GetAudioVideoSetup() const override;
    void SetAudioVideoSetup(std::shared_ptr<AudioVideoSetup> setup);  // tests
    // The running wizard; empty while none runs (UI thread).
    std::shared_ptr<ElsmereCEF> GetElsmereCEF() const override;
    void SetElsmereCEF(std::shared_ptr<ElsmereCEF> wizard);
    // media_engine::StartFarrowbyForBrowser for the wizard, with its window as video parent.
    bool StartFarrowbyForBrowser(HWND videoParent);
    const std::string& GetSharedText() const { return m_sharedText; }
    // ---- end of local devices and the audio/video wizard ----

private:
    void RegisterSchemeFactories();
    void UnregisterSchemeFactories();
    void InstallCrashCallback();
    void CrashOtherProcessIfRequested();
    BOOL RunBrowserProcessStartup();
    // RunBrowserProcessStartup's steps, in its order (BrowserProcessStartup.cpp); false stops
    // the start.
    bool CheckStartPreconditions();    // writable root, single instance, network, engine
    bool PrepareBrowserProcess();      // open-file limit, files, registry keys, pipe, texts
    bool StartBrowserEngine();         // the engine and, through its context, the main frame
    bool InitializeStationServices();  // shared data, SIP, fleet monitor, sign-in services
    bool ConfirmMachine();             // processors and manufacturers; the one-processor warning
    bool CheckSignInPrerequisites();   // authentication mode, shared settings, system name
    void StartBackgroundWork();        // network thread, streaming pre-allocation, hang check
    void PrepareMainViewAndRobot();    // monitors, head homing, main view, login page, robot
    void ReleaseBrowserHandlers();
    void FinishBrowserProcessExit();
    // The cache folder (deleted when not used) and the media queue file: only once this is
    // known to be the one station running, so no other start touches the running one's files.
    void PrepareBrowserProcessFiles();

    std::shared_ptr<SipUserSettings> m_sipUserSettings;
    NamedMutex* m_instanceMutex = nullptr;  // single-instance check (browser process only)
    CloseSignals m_closeSignals;            // SIGHUP, SIGINT, SIGTERM (browser process only)
    bool m_altInterfaceAllowed = false;
    Farrowby m_farrowby;
    Norwend& m_norwend;
    UIManager m_uiManager;
    RestartRequest m_restartRequest;     // UI thread
    std::atomic<bool> m_closing{false};  // set on the UI thread, read by the hang check
    bool m_remoteViewSizePreventingHD = false;
    // The actions' links, made by the composition root once the main frame exists
    // (LinkSessionServices); UI thread.
    AppActionLinks m_appActionLinks;
    std::string m_sharedText;
    CefRefPtr<CefApp> m_processApp;
    std::unique_ptr<CefSettings> m_cefSettings;  // made by InitInstance
    std::unique_ptr<CefMainArgs> m_cefMainArgs;
    CefRefPtr<VixaCefSimpleHandler> m_mainBrowserHandler;
    CefRefPtr<VixaCefSimpleHandler> m_idpBrowserHandler;
    CefRefPtr<VixaCefSimpleHandler> m_idpHeaderBrowserHandler;
    bool m_useCefCache = true;      // [System] UseCefCache, read in every process
    std::string m_engineProblem;    // why the chosen browser engine cannot run here, or empty
    bool m_cefInitialized = false;  // CefInitialize succeeded; CefShutdown is due
    std::shared_ptr<ReachabilityMonitor> m_reachabilityMonitor;
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> m_postAuthCommandMgr;
    std::shared_ptr<StationSessionEnvironment> m_sessionEnvironment;
    std::shared_ptr<VIXARestfulMessageHandler> m_restfulMessageHandler;  // the command pipe
    std::shared_ptr<VIXARouteHandler> m_routeHandler;
    std::shared_ptr<VixaVuradicareApplicationMgr> m_healthcareAppMgr;
    // The identity-provider manager: written on the UI thread under the mutex, which other
    // threads read it under (GetIdpOauthManager).
    mutable std::mutex m_idpOauthManagerMutex;
    std::shared_ptr<IdpOauthManager> m_idpOauthManager;
    // m_referenceHelpMgr (VixaReferenceHelpManager): a slot of the web-side managers.
    std::shared_ptr<AudioVideoSetup> MakeAudioVideoSetup();
    std::shared_ptr<AudioVideoSetup> m_audioVideoSetup = MakeAudioVideoSetup();
    std::shared_ptr<ElsmereCEF> m_elsmere;
    int m_autoLogoutMinutes = 15;
    std::set<int> m_allowedAutoLogoutMinutes;
    std::thread m_preAllocationThread;
    std::atomic<bool> m_preAllocationStarted{false};  // set before that thread starts
    std::atomic<bool> m_preAllocationDone{false};     // set by that thread; read by the hang check
    std::thread m_hangCheckThread;
    HANDLE m_hangCheckStopEvent = nullptr;  // auto-reset; stops the hang check
};

// Process-wide globals (no lock; written once during start-up, read afterwards).
extern WardmereApp theApp;
extern int g_processType;          // 0 browser, 1 renderer, 2 zygote, 3 other; -1 before start-up
extern bool g_isSubProcess;        // the engine's process start-up ran a sub-process
extern MainView* g_pMainView;
extern HINSTANCE g_moduleInstance;
extern NamedMutex* g_popupMutex;

// Loads the station's texts into the application's UIManager (UITexts.h).
bool LoadUITexts(WardmereApp& app);
