#include "apps/Wardmere/Shell/WardmereApp.h"

#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/SignIn/IdpOauthHost.h"

#include "Anvelle/Logger.h"
#include "Anvelle/NamedMutex.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxPaths.h"
#include "Cindral/HttpUtils.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Cindral/UpdaterMessages.h"
#include "Gallwent/Gallwent.h"
#include "Hobrin/Hobrin.h"
#include "Islecote/Islecote.h"
#include "Kestwin/SimpleApp.h"
#include "Lorrimer/ClientApp.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Core/OwnedThreads.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UITexts.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/StartFailure.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/WebHost/MovieScheme.h"
#include "apps/Wardmere/WebHost/ProcessApps.h"
#include "apps/Wardmere/WebHost/ProcessStartup.h"
#include "apps/Wardmere/WebHost/VIXARestfulMessageHandler.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "apps/Wardmere/WebHost/VIXASchemeRestResourceHandlerFactory.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "cef/CefApp.h"
#include "chromium/EngineChoice.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"
#include "win32/ErrorMode.h"
#include "win32/Sync.h"

int g_processType = -1;
bool g_isSubProcess = false;
bool g_testCrashRequested = false;
HWND g_mainFrameHwnd = nullptr;
MainView* g_pMainView = nullptr;
HINSTANCE g_moduleInstance = nullptr;
NamedMutex* g_popupMutex = nullptr;

namespace {

constexpr size_t kIniBuffer = 256;
constexpr const char* kSystemSection = "System";
constexpr const char* kEngineeringSection = "EngineeringOnly";

bool ReadIniBool(const char* section, const char* key, bool defaultValue) {
    bool value = defaultValue;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), section, key, &value, defaultValue,
                        kIniBuffer);
    return value;
}

}  // namespace

WardmereApp::WardmereApp()
    : QXHWinApp(QxHelmsteadConfig::GetLocalName(false)),
      m_robotBlockedMilliseconds(0),
      m_norwend(Norwend::Inst()) {
    InitIslecote();
    m_rtpInboundMessageHandler.SetByOwner(std::make_shared<QxRtpInboundMessageHandlerKz>());
    m_pFMS2UserAuth = new FMS2UserAuthentication(&WardmereApp::SetUserCredsCallback);
    station_composition::WebHostParts web = station_composition::MakeWebHostParts(*this);
    m_postAuthCommandMgr = std::move(web.postAuthCommands);
    m_sessionEnvironment = std::move(web.sessionEnvironment);
    m_healthcareAppMgr = std::move(web.healthcareApplications);
    m_routeHandler = std::move(web.routeHandler);
    m_restfulMessageHandler = std::move(web.commandPipe);
    m_allowedAutoLogoutMinutes = {15, 30, 60, 240};
    m_hangCheckStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

bool WardmereApp::SetUserCredsCallback(const std::string& stationName,
                                       const std::string& sipPassword, std::string& output,
                                       const std::string& authToken) {
    return Gallwent::Inst().SetUserCredentials(stationName, sipPassword, output, authToken);
}

WardmereApp::~WardmereApp() {
    SetErrorMode(SEM_NOGPFAULTERRORBOX);  // no system crash dialog while the process ends
    if (m_preAllocationThread.joinable()) m_preAllocationThread.join();
    if (m_hangCheckStopEvent) SetEvent(m_hangCheckStopEvent);
    if (m_hangCheckThread.joinable()) m_hangCheckThread.join();
    if (m_hangCheckStopEvent) CloseHandle(m_hangCheckStopEvent);
    delete m_pFMS2UserAuth;
    m_pFMS2UserAuth = nullptr;
}

MainFrame* WardmereApp::GetMainFrame() const {
    return reinterpret_cast<MainFrame*>(m_pMainWnd);
}

StationFrame* WardmereApp::GetStationFrame() const {
    return GetMainFrame();
}

CWnd* WardmereApp::GetMainViewWindow() const {
    return g_pMainView;
}

CefRefPtr<CefApp> WardmereApp::GetProcessApp() const {
    return m_processApp;
}

BOOL WardmereApp::InitInstance() {
    QX_LOG("Enter. Begin (%i)", static_cast<int>(GetCurrentThreadId()));

    if (QxInfoUtil::IsCavrelDLKZ()) {
        QX_LOG("%s", "Cavrel VIXA: Theme forced to UI_CVRG");
        g_stationConfig.setUserInterfaceType(1);
    }

    QX_LOG("%s", "Requesting virtual camera creation from QXH Updater Service");
    PostMessageToUpdater(11, 0);

    m_cefSettings = std::make_unique<CefSettings>();
    m_cefMainArgs = std::make_unique<CefMainArgs>(m_hInstance);
    CefSettings& settings = *m_cefSettings;

    RegisterSchemeFactories();

    m_mervalt.SetByOwner(MervaltFactory::Instance("", ""));

    if (ReadIniBool(kEngineeringSection, "CefRemoteDbg", false))
        settings.remote_debugging_port = ProcessStartup::kRemoteDebuggingPort;
    settings.persist_session_cookies = 1;
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    settings.user_agent_product =
        ProcessStartup::BuildUserAgentProduct(ProcessStartup::kEngineChromeVersion, version);

    const std::filesystem::path programData =
        QxPaths::PathStr(QXHPath::QXHPATH_PROGRAM_DATA, false);
    // The folder itself is emptied (when not used) and the media queue deleted only in the
    // browser process once it is the one station running (PrepareBrowserProcessFiles):
    // sub-processes and a second start must not touch the running station's files.
    m_useCefCache = ReadIniBool(kSystemSection, "UseCefCache", true);
    settings.cache_path = m_useCefCache ? (programData / "cache").string() : std::string();
    settings.log_file = (programData / "Logs" / "debug.log").string();

    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::GetGlobalCommandLine();
    g_processType = client::ClientApp::GetProcessType(commandLine);
    Islecote::SetProcessType(g_processType);
    QX_LOG("CEF %s process starting. Process ID = 0x%x",
           ProcessStartup::ProcessTypeText(g_processType).c_str(),
           static_cast<unsigned>(GetCurrentProcessId()));

    InstallCrashCallback();

    m_processApp = CreateProcessApp(g_processType, *this);
    // The command pipe starts in the browser process after the single-instance check
    // (RunBrowserProcessStartup), so a second start never takes the running one's pipe.
    if (g_processType == ProcessStartup::kOtherProcess) CrashOtherProcessIfRequested();

    // The engine CefInitialize starts: Chromium when it is installed, unless the setting or
    // WARDMERE_ENGINE=builtin chooses the built-in engine.
    if (g_processType == ProcessStartup::kBrowserProcess)
        m_engineProblem = chromium_engine::UseChosenEngine(
                              ReadIniBool(kEngineeringSection, "UseBuiltInEngine", false))
                              .problem;

    station_composition::RegisterPageFunctions(
        *this);  // every process: the renderer and the browser create them by name
    const int exitCode = CefExecuteProcess(*m_cefMainArgs, m_processApp, nullptr);
    if (exitCode >= 0) {
        g_isSubProcess = true;
        return FALSE;
    }
    return RunBrowserProcessStartup();
}

int WardmereApp::ExitInstance() {
    QX_LOG("%s", "Enter. ");
    ReleaseBrowserHandlers();
    if (m_restfulMessageHandler) m_restfulMessageHandler->Shutdown();
    UnregisterSchemeFactories();
    if (g_isSubProcess) {
        QX_LOG("%s", "Return. ");
        return 1;
    }
    if (std::shared_ptr<Mervalt> mervalt = m_mervalt.Get()) mervalt->Shutdown();
    // Work handed to threads of its own (a session start, a message, the start-up worker) ends
    // before what it uses does.
    ownedthreads::JoinAll();
    // The threads that send through the SIP link and the fleet client end here, before those
    // (static objects) end with the process: the robot controller's consumer (its destructor
    // stops it) and the user-device post.
    m_kzController.SetByOwner(nullptr);
    if (m_pFMS2UserAuth) m_pFMS2UserAuth->WaitForUserAuthenticationLog();
    if (m_instanceMutex) {
        QX_LOG("%s", "Releasing instance mutex.");
        m_instanceMutex->Give();
        delete m_instanceMutex;
        m_instanceMutex = nullptr;
    }
    QX_LOG("%s", "Restoring display resolution.");
    m_uiManager.RestoreDisplayMode();
    m_norwend.Shutdown();
    m_fms2PostDataCallbacks.Detach();
    FinishBrowserProcessExit();
    m_closeSignals.StopWatching();
    QX_LOG("%s", "Return. ");
    const int code = QXHWinApp::ExitInstance();
    return StartFailure::Stopped() ? StartFailure::kExitCode : code;
}

void WardmereApp::RegisterSchemeFactories() {
    SimpleApp::RegisterSchemeResourceHandlerFactory(
        "https", "movie", new MovieSchemeResourceHandlerFactory(m_farrowby));
    VIXARouteHandler::SchemeDomainPairs pairs;
    if (m_routeHandler && m_routeHandler->GetSchemeDomainPairs(pairs)) {
        for (const auto& [scheme, domain] : pairs)
            SimpleApp::RegisterSchemeResourceHandlerFactory(
                scheme, domain,
                new VIXASchemeRestResourceHandlerFactory(scheme, domain, m_routeHandler));
    }
}

void WardmereApp::UnregisterSchemeFactories() {
    SimpleApp::UnRegisterSchemeResourceHandlerFactory("https", "movie");
    VIXARouteHandler::SchemeDomainPairs pairs;
    if (m_routeHandler && m_routeHandler->GetSchemeDomainPairs(pairs)) {
        for (const auto& [scheme, domain] : pairs)
            SimpleApp::UnRegisterSchemeResourceHandlerFactory(scheme, domain);
    }
}

void WardmereApp::InstallCrashCallback() {
    CrashCallback callback;
    switch (g_processType) {
        case ProcessStartup::kBrowserProcess:
            callback = &WardmereApp::KZBrowserCefProcessCrashCallback;
            break;
        case ProcessStartup::kRendererProcess:
            // A renderer's crash report is written inside the crash handler: it waits in the
            // fleet monitor's store for the browser process to send it.
            Hobrin::ForceCacheFailurePosts();
            callback = &WardmereApp::KZRendererCefProcessCrashCallback;
            break;
        case ProcessStartup::kZygoteProcess:
        case ProcessStartup::kOtherProcess:
            callback = &WardmereApp::KZOtherCefProcessCrashCallback;
            break;
        default:
            break;  // before start-up knows the type: the crash handler reports by itself
    }
    InitIslecoteCB(std::move(callback), &Hobrin::ReportQuellinEvent);
}

void WardmereApp::CrashOtherProcessIfRequested() {
    const std::filesystem::path ini = IniUtils::IniFile::GetVIXAIniPath();
    if (!ReadIniBool(kEngineeringSection, "CrashOtherCefProcess", false)) return;
    // Reset first so the test fires once. Without the reset every later start of such a
    // process would crash again, so a failed write skips the test crash.
    if (!IniUtils::WriteValue(ini, kEngineeringSection, "CrashOtherCefProcess", false)) {
        QX_LOG("%s", "ERROR: Could not reset CrashOtherCefProcess; test crash skipped.");
        return;
    }
    QX_LOG("%s", "Crashing the \"Other\" CEF process for testing (CrashOtherCefProcess).");
    g_testCrashRequested = true;
    Islecote::RaiseAccessViolation();
}

void WardmereApp::KZOtherCefProcessCrashCallback(CrashCallbackParams& params) {
    if (params.nestedCrashCount != 0) return;
    QX_LOG(
        "%s",
        "A crash has occurred on the \"Other\" CEF process. Bypassing crashing the Browser process.");
    params.options.Set(0);
    params.processType = g_processType;
}

bool LoadUITexts(WardmereApp& app) {
    return LoadUITexts(app.GetUIManager());
}
