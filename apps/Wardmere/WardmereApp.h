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

#include <memory>
#include <set>
#include <string>
#include <thread>

#include "Dovarin/QXHWinApp.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/Property.h"
#include "apps/Wardmere/UIManager.h"
#include "cef/CefBase.h"
#include "win32/Types.h"

class CefApp;
struct CefMainArgs;
struct CefSettings;
class FMS2UserAuthentication;
class KZController;
class MainFrame;
class MainView;
class Mervalt;
class NamedMutex;
class Norwend;
class QxRtpInboundMessageHandlerKz;
class ReachabilityMonitor;
class RobotState;
class VIXAPostAuthenticationCommandMgr;
class VIXARestfulMessageHandler;
class VIXARouteHandler;
struct CrashCallbackParams;

class WardmereApp : public QXHWinApp {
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

    // Accessors (none locks anything).
    MainFrame* GetMainFrame() const;
    Farrowby& GetFarrowby() { return m_farrowby; }
    UIManager& GetUIManager() { return m_uiManager; }
    bool IsClosing() const { return m_closing; }
    int GetAutoLogoutMinutes() const { return m_autoLogoutMinutes; }
    const std::set<int>& GetAllowedAutoLogoutMinutes() const { return m_allowedAutoLogoutMinutes; }
    // The application object handed to the engine in this process (null in a zygote).
    CefRefPtr<CefApp> GetProcessApp() const;
    // The engine settings and main arguments prepared by InitInstance (null before it).
    const CefSettings* GetCefSettings() const { return m_cefSettings.get(); }
    const CefMainArgs* GetCefMainArgs() const { return m_cefMainArgs.get(); }
    // Always false: no operation of the station sets the theme override.
    bool IsThemeOverrideSet() const { return false; }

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
    // m_signInHandler (SignInHandler*): slot of the hidden sign-in window.
    // m_networkTest (NetworkTest): slot of the pre-call network test.
    std::string m_networkTestsFromPage;  // argument of the page's last network-test request
    OutboundConnectionResult m_outboundConnectionResult;  // copied in by the SIP callbacks
    InboundConnectionResult m_inboundConnectionResult;

private:
    void RegisterSchemeFactories();
    void UnregisterSchemeFactories();
    void InstallCrashCallback();
    void CrashOtherProcessIfRequested();

    std::shared_ptr<SipUserSettings> m_sipUserSettings;
    NamedMutex* m_instanceMutex = nullptr;  // single-instance check (browser process only)
    bool m_altInterfaceAllowed = false;
    Farrowby m_farrowby;
    Norwend& m_norwend;
    UIManager m_uiManager;
    // m_restartRequest (RestartRequest): slot of the restart request.
    bool m_closing = false;
    // m_fms2PostDataCallbacks (HelmsteadFms2PostDataCallbacks): slot of the fleet callbacks.
    bool m_remoteViewSizePreventingHD = false;
    std::string m_sharedText;
    CefRefPtr<CefApp> m_processApp;
    std::unique_ptr<CefSettings> m_cefSettings;  // made by InitInstance
    std::unique_ptr<CefMainArgs> m_cefMainArgs;
    // m_mainBrowserHandler, m_idpBrowserHandler, m_idpHeaderBrowserHandler
    // (CefRefPtr<VixaCefSimpleHandler>): slots of the browser client handlers.
    std::shared_ptr<ReachabilityMonitor> m_reachabilityMonitor;
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> m_postAuthCommandMgr;
    std::shared_ptr<VIXARestfulMessageHandler> m_restfulMessageHandler;  // the command pipe
    std::shared_ptr<VIXARouteHandler> m_routeHandler;
    // m_healthcareAppMgr (VixaVuradicareApplicationMgr), m_idpOauthManager (IdpOauthManager),
    // m_referenceHelpMgr (VixaReferenceHelpManager), m_elsmere (ElsmereCEF),
    // m_audioVideoSetup (AudioVideoSetup): slots of the web-side managers.
    int m_autoLogoutMinutes = 15;
    std::set<int> m_allowedAutoLogoutMinutes;
    std::thread m_preAllocationThread;
    bool m_preAllocationDone = false;
    std::thread m_hangCheckThread;
    HANDLE m_hangCheckStopEvent = nullptr;  // auto-reset; stops the hang check
};

// True when the station configuration's user-interface type is 0 (standard).
bool IsStandardUserInterface();

// Process-wide globals (no lock; written once during start-up, read afterwards).
extern WardmereApp theApp;
extern int g_processType;          // 0 browser, 1 renderer, 2 zygote, 3 other; -1 before start-up
extern bool g_isSubProcess;        // the engine's process start-up ran a sub-process
extern bool g_testCrashRequested;  // set just before a test crash
extern HWND g_mainFrameHwnd;       // target of every cross-thread window message
extern MainView* g_pMainView;
extern HINSTANCE g_moduleInstance;
extern NamedMutex* g_popupMutex;

// Loads the station's texts into the application's UIManager (UITexts.h).
bool LoadUITexts(WardmereApp& app);
