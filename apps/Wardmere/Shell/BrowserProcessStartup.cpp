// The browser process's half of the application object: the single-instance check, the
// start-up after the engine's process start-up, the main window and browser once the engine
// context exists, the main loop, the first closing pass and the browser-process part of
// ExitInstance.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/NamedMutex.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxPaths.h"
#include "Brisolt/RegKey.h"
#include "Brisolt/WmiHelper.h"
#include "Cindral/ClampLimitsFactory.h"
#include "Cindral/HttpUtils.h"
#include "Cindral/MonitorUtils.h"
#include "Cindral/QXHMsg.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Cindral/QxUtil.h"
#include "Cindral/ShareData.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Hobrin/Hobrin.h"
#include "Hobrin/MonitorEvaluation.h"
#include "Kestwin/CefProxyUtils.h"
#include "Kestwin/CefSimpleHandler.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UITexts.h"
#include "apps/Wardmere/Foundation/UserNameCheck.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/Session/MediaEngineStart.h"
#include "apps/Wardmere/Session/StationUtilities.h"
#include "apps/Wardmere/Shell/FleetMonitorSetup.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/StartFailure.h"
#include "apps/Wardmere/Shell/StartPreconditions.h"
#include "apps/Wardmere/Shell/StartupChecks.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/IdpOauthHost.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/SignIn/SignInWindow.h"
#include "apps/Wardmere/WebHost/ProcessApps.h"
#include "apps/Wardmere/WebHost/ProcessStartup.h"
#include "apps/Wardmere/WebHost/VIXARestfulMessageHandler.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/WebAssetServer.h"
#include "cef/CefApp.h"
#include "cef/CefBrowser.h"
#include "cef/CefCookie.h"
#include "cef/CefValues.h"
#include "os/OpenFileLimit.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"
#include "sharedportable/Model/KZCameraActions.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/RemoteWindows.h"
#include "win32/SystemInfo.h"
#include "win32/WindowLayout.h"

namespace {

constexpr DWORD kMainBrowserStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;
constexpr DWORD kMainFrameStyle = WS_CLIPCHILDREN | WS_DLGFRAME | WS_THICKFRAME;
constexpr DWORD kTerminateWaitMs = 10000;
constexpr const char* kSignInPage = "/index.html#!/signinIdp";

bool ReadSystemBool(const char* key, bool defaultValue) {
    bool value = defaultValue;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", key, &value, defaultValue,
                        256);
    return value;
}

int ReadSystemInt(const char* key, int defaultValue) {
    int value = defaultValue;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", key, &value, defaultValue,
                        256);
    return value;
}

// The product's registry keys exist before anything writes below them (the hang counters
// among them).
void CreateProductRegistryKeys() {
    for (int id : {QXHReg::QXHREG_KZCONFIG, QXHReg::QXHREG_VIDEO}) {
        RegKey key;
        if (!key.Reg(id, "", KEY_ALL_ACCESS, 0, true))
            QX_LOG("WARNING: Could not create the registry key %s.",
                   RegKey::ProductKeyPath(id).c_str());
    }
}

}  // namespace

// ---- single instance ----------------------------------------------------------------------

bool WardmereApp::ExistingWardmereRunning() {
    // The running station's own hang check waits several unanswered checks before it gives
    // up; a station that is merely busy (start-up, a long page call) must not be killed by a
    // second start sooner than that, and one still starting gets as long to show its window.
    const DWORD waitMs = StartupChecks::SecondStartWaitMs(StartupChecks::ReadHangCheckTimeoutMs());
    for (;;) {
        if (m_instanceMutex->Take(0)) return false;
        QX_LOG("%s", "Mutex wait timeout");
        HWND hwnd = QxApps::FindWindowA(QxApps::APP_WARDMERE, true);
        if (!hwnd) {
            // A station between taking the lock and making its window (or between closing its
            // window and ending): wait for the one or the other.
            QX_LOG("Existing KZ has mutex but no window yet; waiting up to %u ms for it.",
                   static_cast<unsigned>(waitMs));
            // Another process's files tell: looked at again every 50 ms.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            while (!(hwnd = QxApps::FindWindowA(QxApps::APP_WARDMERE, true))) {
                if (m_instanceMutex->Take(0)) return false;  // it ended: this start goes on
                if (m_closeSignals.Asked()) return true;     // this start stops
                if (std::chrono::steady_clock::now() >= deadline) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!hwnd) {
                StartFailure::Stop(
                    "another station of this product root holds its single-instance "
                    "lock but showed no window within " +
                    std::to_string(waitMs / 1000) + " s");
                return true;
            }
        }
        QX_LOG("Found existing KZ window (hwnd: %x), sending message...",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
        DWORD pid = 0;
        if (GetWindowThreadProcessId(hwnd, &pid) && pid)
            AllowSetForegroundWindow(pid);
        else {
            QX_LOG("%s", "Failed to get existing KZ pid.");
            pid = 0;
        }
        QX_LOG("Sending message to hwnd %x...",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
        QX_LOG("Waiting up to %u ms for the running station to answer.",
               static_cast<unsigned>(waitMs));
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutA(hwnd, WM_BRING_TO_FRONT, 0, GetCurrentThreadId(), SMTO_NORMAL,
                                waitMs, &answer)) {
            QX_LOG("%s", "SendMessageTimeout success, done.");
            return true;
        }
        QX_LOG("%s", "Send message failure.");
        CreateProductRegistryKeys();
        LogErrorToRegistry("Hangs", "LastHangTime");
        if (pid == 0) {
            QX_LOG("%s", "No pid so can't terminate process, bailing.");
            return true;
        }
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        if (!process) {
            QX_LOG("%s", "Failed to open existing KZ process.  Unable to terminate, bailing.");
            return true;
        }
        QX_LOG("Terminating existing KZ (pid: %i).", static_cast<int>(pid));
        const BOOL terminated = TerminateProcess(process, 0);
        if (terminated && WaitForSingleObject(process, kTerminateWaitMs) == WAIT_OBJECT_0) {
            QX_LOG("%s", "Process handle signalled.");
            CloseHandle(process);
            continue;  // its mutex can be taken now
        }
        QX_LOG("%s",
               terminated ? "Process handle NOT signalled." : "Failed to terminate existing KZ.");
        CloseHandle(process);
        QX_LOG("%s", "Existing KZ process still exists, bailing.");
        return true;
    }
}

void WardmereApp::LogErrorToRegistry(const char* counterName, const char* timeName) {
    RegKey key;
    if (!key.Reg(QXHReg::QXHREG_VIDEO, "", KEY_ALL_ACCESS)) {
        QX_LOG("%s", "Error: Failed to access 'QXHREG_VIDEO' key");
        return;
    }
    DWORD count = 0;
    if (!key.GetDWORD(counterName, count)) count = 0;
    if (!key.SetDWORD(counterName, count + 1))
        QX_LOG("Error: Failed to write %s to registry.", counterName);
    if (!key.SetDWORD(timeName, static_cast<DWORD>(static_cast<uint64_t>(std::time(nullptr)))))
        QX_LOG("Error: Failed to write %s to registry.", timeName);
}

void WardmereApp::PrepareBrowserProcessFiles() {
    const std::filesystem::path programData =
        QxPaths::PathStr(QXHPath::QXHPATH_PROGRAM_DATA, false);
    ProcessStartup::PrepareCacheFolder(m_useCefCache, programData / "cache");
    ProcessStartup::RemoveFileIfPresent(QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false) /
                                        "MediaQueue.dat");
}

// ---- browser-process start-up -------------------------------------------------------------

// The steps run in this order; each that can stop the start returns false, and the start then
// ends with FALSE (the reason is logged or shown by the step).
BOOL WardmereApp::RunBrowserProcessStartup() {
    // A signal that came before is delivered now (CloseSignals::BlockInMain held it).
    m_closeSignals.Watch();
    // Until the main window exists a close has nothing to close: the start stops instead.
    const auto stopsToClose = [this] {
        if (!m_closeSignals.Asked()) return false;
        QX_LOG("%s", "Return. The start stops: the station was asked to close.");
        return true;
    };
    // (A start that waits for another station's window stops its wait too.)
    if (const bool goesOn = CheckStartPreconditions(); stopsToClose() || !goesOn) return FALSE;
    if (!PrepareBrowserProcess() || stopsToClose()) return FALSE;
    // The engine makes the main window: a close asked for from here on closes it through its
    // close sequence, once the start is done (CloseSignals::StartDone below).
    if (!StartBrowserEngine()) return FALSE;
    if (!InitializeStationServices()) return FALSE;
    if (!ConfirmMachine()) return FALSE;
    media_engine::StartStartupWorker();
    if (!CheckSignInPrerequisites()) return FALSE;
    StartBackgroundWork();
    PrepareMainViewAndRobot();

    QX_LOG("%s", "Calling DoLoginAndFinishInitialization()");
    const bool result = DoLoginAndFinishInitialization();
    // A start that cannot sign in leaves no SIP side behind.
    if (!result) GallwentProxy::Inst().Shutdown();
    QX_LOG("Return. result=%d", result ? 1 : 0);
    if (result) m_closeSignals.StartDone(g_mainFrameHwnd);
    return result ? TRUE : FALSE;
}

bool WardmereApp::CheckStartPreconditions() {
    // Without a writable root the instance mutex cannot be made either, which would read as
    // another station running.
    if (const std::string problem = StartPreconditions::ProductRootProblem(); !problem.empty()) {
        StartFailure::Stop(problem);
        return false;
    }
    // A lock that cannot be used is not another station: nothing would ever bring this one
    // to the front, so the start stops and says why.
    if (!m_instanceMutex) m_instanceMutex = new NamedMutex("Quellin_Wardmere_Mutex", false, false);
    if (!m_instanceMutex->IsPlatformHandleValid()) {
        StartFailure::Stop("its single-instance lock cannot be used: " +
                           m_instanceMutex->Problem());
        return false;
    }
    if (ExistingWardmereRunning()) {
        if (!m_closeSignals.Asked()) QX_LOG("%s", "Return. End due to existing KZ.");
        return false;
    }
    QX_LOG("%s", "No existing KZ, proceeding with startup...");
    if (const std::string problem = StartPreconditions::NetworkEnvironmentProblem();
        !problem.empty()) {
        StartFailure::Stop(problem);
        return false;
    }
    if (!m_engineProblem.empty()) {
        StartFailure::Stop(m_engineProblem);
        return false;
    }
    return true;
}

bool WardmereApp::PrepareBrowserProcess() {
    // Before the engine starts (its browser inherits the limit): connections, pipes and media
    // files must not run out of descriptors at the soft default of 1,024.
    QX_LOG("Open-file limit: %llu.", static_cast<unsigned long long>(os::RaiseOpenFileLimit()));
    PrepareBrowserProcessFiles();
    CreateProductRegistryKeys();
    // Links reach the station through its pipe; a second start finds it by its window. Without
    // the pipe the station still serves the person in front of it, who is told that links
    // cannot reach it.
    if (!m_restfulMessageHandler->Initialize())
        StartFailure::Warn("links cannot reach this station: " +
                           m_restfulMessageHandler->Problem());
    QxApps::RegisterRunningProgram(QxApps::APP_WARDMERE);  // found by the close-all tool

    LoadUITexts(*this);
    return true;
}

bool WardmereApp::StartBrowserEngine() {
    // The renderer side runs in this process with either engine; it gets the renderer's
    // application object as a renderer sub-process would.
    CefSetRendererAppFactory(
        [this] { return CreateProcessApp(ProcessStartup::kRendererProcess, *this); });
    if (!CefInitialize(*m_cefMainArgs, *m_cefSettings, m_processApp, nullptr)) {
        StartFailure::Stop("the browser engine did not start (its reason is in the log)");
        return false;
    }
    m_cefInitialized = true;
    if (!GetMainFrame() || !g_mainFrameHwnd) {
        QX_LOG("%s", "Return. The main frame could not be made; the station cannot run.");
        return false;
    }
    if (std::string why; !win32::PublishLocalWindows(&why)) {
        StartFailure::Stop("its main window cannot be published for the other programs (" + why +
                           ")");
        return false;
    }
    return true;
}

bool WardmereApp::InitializeStationServices() {
    if (!QXHWinApp::InitInstance()) {
        QX_LOG("%s", "Return. QXHWinApp::InitInstance() failed.");
        return false;
    }
    station_utilities::EnableTouchKeyboardSupport();
    if (Logger* logger = Logger::Instance()) logger->Configure(6, 1, 0);

    QX_LOG("%s", "Initializing shared data...");
    QxUtil::initShareData();
    QX_LOG("%s", "Starting helmstead application\n");
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    QX_LOG("%s", ("Helmstead software version " + version + ", build number " + build + " (64-bit)")
                     .c_str());
    IniUtils::LogIniContents(IniUtils::IniFile::GetVIXAIniPath());
    IniUtils::LogIniContents(IniUtils::IniFile::GetVideoIniPath());
    QX_LOG("UI config: %d", g_stationConfig.getUserInterfaceType());

    g_moduleInstance = m_hInstance;

    Gallwent::Create();
    if (std::shared_ptr<Mervalt> mervalt = m_mervalt.Get()) mervalt->Initialize(8, 1000);
    AttachFleetCallbacks();
    InitializeHobrin(&m_fms2PostDataCallbacks);
    m_signInServices = station_composition::SignInServices();

    if (m_pFMS2UserAuth) m_pFMS2UserAuth->LoadCache();
    CefProxyReachabilityResults::inst().RefreshReachabilityResults();
    if (SystemPreferences* preferences = GetSystemPreferences()) preferences->Load();
    {
        // The fleet monitor's page events go to the main browser.
        SessionOutputs fleetEvents;
        fleetEvents.pageEvent = [](const std::string& path, const Json::Value* body) {
            HobrinPageEventCallback(path, body ? *body : Json::Value());
            return true;
        };
        media_engine::StartHobrin(m_reachabilityMonitor, fleetEvents);
    }
    return true;
}

bool WardmereApp::ConfirmMachine() {
    SYSTEM_INFO systemInfo;
    GetSystemInfo(&systemInfo);
    QX_LOG("Number of processors: %d", static_cast<int>(systemInfo.dwNumberOfProcessors));
    WmiHelper wmi([](const std::string& line) { QX_LOG("%s", line.c_str()); });
    const std::string systemManufacturer = wmi.GetSystemManufacturer();
    const std::string biosManufacturer = wmi.GetBiosManufacturer();
    QX_LOG("System manufacturer: %s", systemManufacturer.c_str());
    QX_LOG("BIOS manufacturer: %s", biosManufacturer.c_str());
    if (StartupChecks::IsOneProcessorParallels(systemInfo.dwNumberOfProcessors, systemManufacturer,
                                               biosManufacturer) &&
        AfxMessageBox(StartupChecks::kParallelsWarning, MB_OKCANCEL) != IDOK)
        return false;
    return true;
}

bool WardmereApp::CheckSignInPrerequisites() {
    if (!m_pFMS2UserAuth || !m_pFMS2UserAuth->QueryAuthType()) {
        StartupChecks::ReportNoAuthenticationMode(m_pFMS2UserAuth, m_uiManager,
                                                  HttpUtils::HasInternet(1500));
        return false;
    }

    {
        ShareDataAutoMutex shared;
        if (SharedInfo* info = shared.Get())
            info->Write<unsigned char>(SharedInfo::kAlwaysRecordSignalStrength,
                                       ReadSystemBool("AlwaysRecordSignalStrength", false) ? 1 : 0);
    }
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                         "SimulatedDirectDrawFailure", true);

    SystemPreferences* preferences = GetSystemPreferences();
    return StartupChecks::CheckSystemName(preferences ? preferences->systemName : "");
}

void WardmereApp::StartBackgroundWork() {
    if (std::shared_ptr<Mervalt> mervalt = m_mervalt.Get()) mervalt->StartThread();
    if (ReadSystemBool("PreAllocateStreamingResources", true)) {
        // Marked before the thread runs: the watchdog gives the UI thread more time meanwhile.
        SetPreAllocationStarted();
        // A start-up run again in the same process (the station's tests) waits for the
        // earlier run's work; assigning over a running thread would end the process.
        if (m_preAllocationThread.joinable()) m_preAllocationThread.join();
        m_preAllocationThread = std::thread([this] {
            media_engine::PreAllocateStreaming(m_farrowby, g_robotConfig, m_preAllocationDone);
        });
    }
    // The main window exists: the watchdog over the UI thread starts.
    StartHangCheckThread();
}

void WardmereApp::PrepareMainViewAndRobot() {
    QX_LOG("%s", "Start monitor evaluation...");
    monitor__startEvaluation();
    m_norwend.Start(g_moduleInstance, g_mainFrameHwnd, &KZHomeHeadAction::SendGotoHomePosition);
    g_popupMutex = new NamedMutex("Quellin_PopupMutex", false, false);

    QX_LOG("%s", "Main view setup.");
    if (g_pMainView) g_pMainView->SetVisibleControls(false, -1);
    // The identity provider's login comes up at once, for the domain the last sign-in used.
    if (m_pFMS2UserAuth && m_idpOauthManager)
        m_idpOauthManager->ShowLoginPage(m_pFMS2UserAuth->GetEnterpriseDomain());

    m_kzController.SetByOwner(std::make_shared<KZController>());
    m_robotBlockedMilliseconds.Set(
        StartupChecks::RobotBlockedMilliseconds(ReadSystemInt("RobotBlockedMilliseconds", 1000)));
    if (ReadSystemInt("TestPrintlogRobustness", 0) == 1)
        QX_LOG("%s", "Sending bad string to test PRINTLOG robustness: Crash!");
    ClampLimitsFactory::Instance().SetKZMaxOutboundClampForP2P();
}

bool WardmereApp::DoLoginAndFinishInitialization() {
    std::string user = CommandLineOptions(m_lpCmdLine ? m_lpCmdLine : "").GetUser();
    // The name becomes a file and an INI section name later on.
    if (!CheckUserName(user, "command-line user")) user.clear();
    if (!SignInWindow::Create(m_signInHandler, m_pFMS2UserAuth, user, m_idpOauthManager,
                              GetMainFrame(), m_signInServices)) {
        QX_LOG("%s", "ERROR: The sign-in window could not be made.");
        return false;
    }
    if (MainFrame* frame = GetMainFrame()) MainFrame::KeepOnMonitor(frame->GetSafeHwnd());
    QX_LOG("%s", "CEF case thread completion\n");
    return true;
}

// ---- context, main frame, main browser ---------------------------------------------------

std::string WardmereApp::GetSignInPageUrl() const {
    return "https://" + WebAssetServer::WebApplicationHost() + kSignInPage;
}

MainFrame* WardmereApp::CreateMainFrame() {
    QX_LOG("%s", "Enter. ");
    QX_LOG("%s", "Allocating main frame...");
    auto* frame = new MainFrame(&m_fms2PostDataCallbacks, station_composition::FrameParts());
    if (!frame->Create(nullptr, m_uiManager.GetText(127).c_str(), kMainFrameStyle,
                       RECT{0, 0, 500, 500})) {
        QX_LOG("Unable to create main frame (%x)", static_cast<unsigned>(GetLastError()));
        if (frame->GetSafeHwnd())
            frame->DestroyWindow();  // deletes the object
        else
            delete frame;
        frame = nullptr;
    } else {
        g_mainFrameHwnd = frame->GetSafeHwnd();
        UiDispatcher::SetMainWindow(g_mainFrameHwnd);
    }
    m_pMainWnd = frame;
    QX_LOG("%s", "Return. ");
    return frame;
}

void WardmereApp::OnCefContextInitialized() {
    m_mainBrowserHandler =
        new VixaCefSimpleHandler(VixaCefSimpleHandler::kMainBrowser, *this, nullptr);
    m_mainBrowserHandler->RoutePageCallsToMainFrame();
    MainFrame* frame = CreateMainFrame();
    if (!frame) return;  // start-up sees the missing frame and stops
    QX_LOG("%s", "Setting up main view...");
    g_pMainView = &frame->GetView();
    LinkSessionServices();

    RECT client;
    frame->GetClientRect(&client);
    CefWindowInfo windowInfo;
    windowInfo.SetAsChild(
        g_pMainView->GetSafeHwnd(),
        CefRect(client.left, client.top, client.right - client.left, client.bottom - client.top));
    windowInfo.runtime_style =
        IniUtils::IsRobot() ? CEF_RUNTIME_STYLE_DEFAULT : CEF_RUNTIME_STYLE_ALLOY;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extraInfo = CefDictionaryValue::Create();
    extraInfo->SetBool("isMainBrowser", true);
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        windowInfo, m_mainBrowserHandler, GetSignInPageUrl(), settings, extraInfo, nullptr);
    m_mainBrowserHandler->SetBrowser(browser);
    SetGlobalPrimaryBrowser(browser);
    g_pMainView->StartKeepAliveTimer();
    m_mainBrowserHandler->OpenUrlsInPopupWindowsIfIniOptionSet(g_pMainView->GetSafeHwnd(),
                                                               settings);
    CreateIdpOauthManager();
}

CefRefPtr<VixaCefSimpleHandler> WardmereApp::GetMainBrowserHandler() const {
    return m_mainBrowserHandler;
}
CefRefPtr<VixaCefSimpleHandler> WardmereApp::GetIdpBrowserHandler() const {
    return m_idpBrowserHandler;
}
CefRefPtr<VixaCefSimpleHandler> WardmereApp::GetIdpHeaderBrowserHandler() const {
    return m_idpHeaderBrowserHandler;
}

void WardmereApp::SetAutoLogoutMinutes(unsigned minutes) {
    m_autoLogoutMinutes = m_allowedAutoLogoutMinutes.count(static_cast<int>(minutes))
                              ? static_cast<int>(minutes)
                              : 15;
    if (!g_pMainView || !g_pMainView->GetSafeHwnd()) return;
    // REST routes call this from pool threads; the view's timers belong to the UI thread.
    if (UiDispatcher::IsUiThread())
        g_pMainView->RestartLogoutTimer();
    else
        win32::PostTask(UiDispatcher::UiThread(), [] {
            if (g_pMainView && g_pMainView->GetSafeHwnd()) g_pMainView->RestartLogoutTimer();
        });
}

void WardmereApp::StopAutoLogoutTimer() {
    // The page's sign-out stops the automatic sign-out first (page functions run on the UI
    // thread), so it cannot sign the station out a second time later.
    if (g_pMainView && g_pMainView->GetSafeHwnd()) g_pMainView->StopLogoutTimer();
}

// ---- main loop, closing, exit -------------------------------------------------------------

namespace {
constexpr DWORD kCloseFinishMs = 15000;
}  // namespace

BOOL WardmereApp::PumpMessage() {
    CefRunMessageLoop();
    // The loop ends when the last browser has closed or the main window is gone. A close in
    // progress still finishes its passes (page events, updater notice) before the window goes;
    // its waits are bounded (about 10 s for the browsers, three reposts).
    if (MainFrame* frame = GetMainFrame(); frame && frame->IsClosing())
        win32::PumpUntil([] { return !IsWindow(g_mainFrameHwnd); }, kCloseFinishMs);
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->DestroyWindow();
    return FALSE;
}

void WardmereApp::ReleaseBrowserHandlers() {
    // The manager goes before its host and the handlers it reaches through it.
    std::shared_ptr<IdpOauthManager> idp;
    {
        std::lock_guard lock(m_idpOauthManagerMutex);
        idp = std::move(m_idpOauthManager);
    }
    idp.reset();  // outside the lock, which its destructor does not need
    m_idpOauthHost.reset();
    // Browsers still open (a start-up that stopped after the engine came up, or a frame
    // destroyed without its close) hold their handlers: close them so neither outlives the
    // engine's shutdown.
    for (const CefRefPtr<VixaCefSimpleHandler>& handler :
         {m_idpBrowserHandler, m_idpHeaderBrowserHandler, m_mainBrowserHandler})
        if (handler) handler->CloseAllBrowsers(true);
    m_idpBrowserHandler = nullptr;
    m_idpHeaderBrowserHandler = nullptr;
    m_mainBrowserHandler = nullptr;
    SetGlobalPrimaryBrowser(nullptr);
}

void WardmereApp::FinishBrowserProcessExit() {
    // Relaunch (which keeps the sign-in cookies) or forget the cookies; then the fleet monitor
    // and the helper programs' pipes (RestartRequest.cpp, Hobrin, Brisolt).
    if (m_cefInitialized) RelaunchOrForgetCookies();
    HttpUtils::WaitForPendingRequests();
    // The SIP proxy goes once no request of the station can still use it.
    GallwentProxy::Destroy();
    QX_LOG("%s", "Closing FMS");
    Hobrin::Shutdown();
    LogMonMessagingClient::Destroy();
    MessagingClient<VixaToQxhUpdaterPipe>::Destroy();
    m_signInHandler.reset();
    // The engine's threads end before the process does (the built-in engine runs the
    // renderer in this process).
    if (m_cefInitialized) CefShutdown();
    m_cefInitialized = false;
}
