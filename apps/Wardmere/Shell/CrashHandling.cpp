/*
 * Carries a crash from the process where it happens to the browser process, which reports it,
 * tells the user and ends. A renderer's crash is posted as a window message; a pre-dump request is
 * acted on only when paired with the engine's own report that a renderer ended, in whichever order
 * the two arrive. CefProcessCrashPreDump then disconnects, stops the media engine and closes the
 * main view. For process type 0 it returns, so that the browser's own crash callback can fill in
 * the message for the crash handler; for other types it terminates the process.
 */
#include "apps/Wardmere/Shell/CrashHandling.h"
#include "apps/Wardmere/Shell/MainFrame.h"

#include <atomic>
#include <mutex>

#include "Anvelle/Logger.h"
#include "Brisolt/ProductProcess.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxInfoUtil.h"
#include "Cindral/QXHMsg.h"
#include "Gallwent/Gallwent.h"
#include "Hobrin/Hobrin.h"
#include "Islecote/CrashCallbackParams.h"
#include "apps/Wardmere/Shell/HangCheck.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/ProcessStartup.h"
#include "apps/Wardmere/WebHost/RendererHooks.h"
#include "win32/ComputerName.h"
#include "win32/Constants.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/Window.h"

bool g_crashMessageShown = false;

namespace {

constexpr int kCrashDisconnectResult = 53;
// Size of the buffer that both name lookups in PostOtherProcessCrashToFMS share, terminating null
// included.
constexpr DWORD kNameBuffer = 1024;

// WardmereApp's methods keep at most one of the two set: a report that finds a waiting pre-dump
// uses it up instead of setting the flag, and a request that finds the flag clears it instead of
// waiting.
std::mutex g_preDumpMutex;                // guards the two below
bool g_rendererTerminated = false;        // reported by the engine, not yet paired with a pre-dump
std::optional<int> g_pendingPreDumpType;  // a pre-dump that waits for that report

std::string Text(int processType) {
    return ProcessStartup::ProcessTypeText(processType);
}

}  // namespace

// ---- Texts ----

void crashhandling::BuildTerminationMessage(const std::string& programName,
                                            const std::string& supportContact, std::string& caption,
                                            std::string& text) {
    caption = programName + " Termination";
    text = "We're sorry - the " + programName + " application has terminated unexpectedly.\n\n" +
           "If the problem persists please contact " + supportContact + ".\n\n" +
           "Please press OK and wait a few seconds for this dialog box to disappear.\n";
}

// With computer "WS1", no user, no simulation and version "2.0", the text is "Computer: WS1", an
// empty line, the crash line, another empty line, then "File: ..." and "   Ver: 2.0" on one line.
std::string crashhandling::BuildCrashReportText(const std::string& computerName,
                                                const std::string& userName, bool simulatedCrash,
                                                const std::string& processText,
                                                const std::string& executable,
                                                const std::optional<std::string>& version) {
    std::string text;
    if (!computerName.empty()) text += "Computer: " + computerName + "\n";
    if (!userName.empty()) text += "User: " + userName + "\n";
    if (simulatedCrash) text += "\nSimulated Crash\n";
    text += "\nCrash occurred on " + processText + ". See log file for more details.\n";
    text += "\nFile: " + executable;
    if (version) text += "   Ver: " + *version;
    return text;
}

// ---- Who may send crash messages ----

bool crashhandling::IsProductProcess(DWORD processId) {
    // This process has to pass too: OnRendererEnded posts the notice from here on behalf of the
    // renderer that ended.
    return processId == GetCurrentProcessId() ||
           brisolt::IsAnyProductProgramProcess(static_cast<pid_t>(processId));
}

// Only sets the flag. Unlike WardmereApp::NoteRendererTerminated it does not look for a waiting
// pre-dump, so it starts none.
void crashhandling::NoteRendererTerminated() {
    std::lock_guard<std::mutex> lock(g_preDumpMutex);
    g_rendererTerminated = true;
}

bool crashhandling::HasRendererTerminated() {
    std::lock_guard<std::mutex> lock(g_preDumpMutex);
    return g_rendererTerminated;
}

void crashhandling::ResetForTesting() {
    std::lock_guard<std::mutex> lock(g_preDumpMutex);
    g_rendererTerminated = false;
    g_pendingPreDumpType.reset();
    g_crashMessageShown = false;
}

// ---- Callbacks of the crash handler ----

void WardmereApp::KZBrowserCefProcessCrashCallback(CrashCallbackParams& params) {
    // A crash during the crash handling leaves the parameters as they are, so the steps below are
    // not entered again.
    if (params.nestedCrashCount != 0) return;
    // Comes before the message is prepared: connections and media are stopped first, and for type
    // 0 the call returns here.
    theApp.CefProcessCrashPreDump(g_processType);
    SetCrashMessageToDisplay(params);
    if (g_testCrashRequested) params.simulatedCrash = true;
    // Read once, so that the test and the assignment see the same value; -1 stands for no hung
    // thread and leaves the parameter alone.
    const DWORD hung = g_hungThreadId;
    if (hung != static_cast<DWORD>(-1)) params.hungThreadId = static_cast<int>(hung);
}

void WardmereApp::KZRendererCefProcessCrashCallback(CrashCallbackParams& params) {
    if (params.nestedCrashCount != 0) return;
    PostRendererCrashNotice(g_isMainBrowserRenderer);
    // The same option that SetCrashMessageToDisplay sets once the message is out. No caption or
    // text is filled in here, because the browser process shows the message for a renderer.
    params.options.Set(0);
    params.processType = g_processType;
}

// Chooses what the browser process does about a lost renderer. If it hosted the main browser and
// no crash notice was requested, the apps are reloaded and the station lives on; in the other
// cases the pre-dump is asked for, which ends the station.
void WardmereApp::PostRendererCrashNotice(bool hostsMainBrowser) {
    UINT message;
    WPARAM wParam = 0;
    if (hostsMainBrowser && !g_crashNoticeRequested) {
        QX_LOG("%s", "Sending WM_RELOAD_ALL_VURADICARE_APPS message to Browser process.");
        message = WM_RELOAD_ALL_VURADICARE_APPS;
    } else {
        const int renderer = ProcessStartup::kRendererProcess;
        QX_LOG("Sending WM_CEF_PROCESS_CRASH_PRE_DUMP message from %s to Browser process.",
               Text(renderer).c_str());
        message = WM_CEF_PROCESS_CRASH_PRE_DUMP;
        // The receiver refuses a pre-dump request that carries another process type.
        wParam = static_cast<WPARAM>(renderer);
    }
    // Posted, not sent, so a crashing process does not wait for the browser's UI thread. Without a
    // window the notice is dropped.
    if (HWND browserWindow = QxApps::FindWindowA(QxApps::APP_WARDMERE, true))
        QXHMsg::Post(browserWindow, message, wParam, 0);
}

// ---- Browser process ----

void WardmereApp::OnRendererEnded(bool mainBrowser) {
    // Noted before the notice is posted, so that a pre-dump request from the next call finds the
    // report already there.
    NoteRendererTerminated();
    // The engine's renderers run no crash callback of ours (Chromium's are its own, the
    // built-in one is a thread of this process): what that callback would ask of this process
    // is asked here, for the browser whose renderer ended.
    PostRendererCrashNotice(mainBrowser);
}

void WardmereApp::NoteRendererTerminated() {
    std::optional<int> pending;
    {
        std::lock_guard<std::mutex> lock(g_preDumpMutex);
        if (g_pendingPreDumpType) {
            // The waiting pre-dump takes this report, so the flag stays false and cannot let a
            // second request through.
            pending.swap(g_pendingPreDumpType);
        } else {
            g_rendererTerminated = true;
        }
    }
    QX_LOG("%s", "A renderer process terminated.");
    // Runs after the lock is released: the pre-dump can wait on a message box, and other threads
    // would block on the mutex meanwhile.
    if (pending) theApp.CefProcessCrashPreDump(*pending);
}

void WardmereApp::OnCefProcessCrashPreDumpMessage(WPARAM processType, DWORD senderProcessId) {
    // Another process can post this message; it ends the station, so it is taken only from a
    // crashing renderer of ours: a product process, and only once the engine saw a renderer end.
    if (!crashhandling::IsProductProcess(senderProcessId)) {
        QX_LOG(
            "WARNING: Ignored a crash pre-dump request from process %u, which is no product program.",
            static_cast<unsigned>(senderProcessId));
        return;
    }
    // Compares the whole WPARAM before it is narrowed to int, so a larger value whose low bits
    // happen to match is refused.
    if (processType != static_cast<WPARAM>(ProcessStartup::kRendererProcess)) {
        QX_LOG("WARNING: Ignored a crash pre-dump request for process type %llu.",
               static_cast<unsigned long long>(processType));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_preDumpMutex);
        if (!g_rendererTerminated) {
            QX_LOG("%s",
                   "Crash pre-dump request waits until the engine reports the renderer's end.");
            // There is one slot: further requests before the report overwrite it with the same
            // type, and one report then starts one pre-dump.
            g_pendingPreDumpType = static_cast<int>(processType);
            return;
        }
        g_rendererTerminated = false;  // this report is used up
    }
    CefProcessCrashPreDump(static_cast<int>(processType));
}

LRESULT WardmereApp::OnCrashAppMessage(DWORD senderProcessId) {
    if (!crashhandling::IsProductProcess(senderProcessId)) {
        QX_LOG("WARNING: Ignored a crash request from process %u, which is no product program.",
               static_cast<unsigned>(senderProcessId));
        return 0;
    }
    return QXHMsg::CrashApp();
}

// `processType` names the process that crashed, not the one running this.
void WardmereApp::CefProcessCrashPreDump(int processType) {
    QX_LOG("Enter. From %s", Text(processType).c_str());
    if (MainFrame* frame = GetMainFrame()) frame->DeleteObservers();
    Gallwent::Inst().Disconnect(kCrashDisconnectResult, nullptr);
    // The media engine needs the UI thread; a hung one would block the crash handling here.
    // The whole stop, so no robot command still queued goes out after the crash.
    if (!IsMainThreadHung()) StopFarrowby(false);
    // Posted, as the UI thread may be hung or may be the very thread that runs this.
    if (g_pMainView && g_pMainView->GetSafeHwnd())
        PostMessageA(g_pMainView->GetSafeHwnd(), WM_CLOSE, 0, 0);
    if (processType != 0) {
        // The report goes out before the message box, which waits for the user and might stay
        // unanswered.
        PostOtherProcessCrashToFMS(processType);
        DisplayCrashMessage(processType);
        QX_LOG("%s", "Terminating current process after exception");
        // Ends the process at once, without the saves of CloseApplication, so the line below is
        // logged for type 0 only.
        TerminateProcess(GetCurrentProcess(), kCrashTerminationExitCode);
    }
    QX_LOG("Return. From %s", Text(processType).c_str());
}

void WardmereApp::BuildTerminationMessage(std::string& caption, std::string& text) {
    crashhandling::BuildTerminationMessage(QxApps::GetInfo(QxApps::APP_WARDMERE).name,
                                           QxInfoUtil::getTechSupportContact(), caption, text);
}

// Prepares the message for the crash handler to show, whereas DisplayCrashMessage shows it
// directly. Both set g_crashMessageShown first, so the user gets one message even if both run.
void WardmereApp::SetCrashMessageToDisplay(CrashCallbackParams& params) {
    QX_LOG("Enter. On %s", Text(g_processType).c_str());
    if (g_crashMessageShown) {
        params.options.Set(0);
    } else {
        g_crashMessageShown = true;
        params.options.Clear(0);
        BuildTerminationMessage(params.caption, params.text);
        if (IsMainThreadHung()) {
            QX_LOG("%s", "Main thread is hung, so message box is opened as a separate window");
            params.ownerWindow = nullptr;
        } else {
            params.ownerWindow = QxApps::FindWindowA(QxApps::APP_WARDMERE, true);
        }
    }
    QX_LOG("Return. On %s", Text(g_processType).c_str());
}

void WardmereApp::DisplayCrashMessage(int processType) {
    QX_LOG("Enter. From %s", Text(processType).c_str());
    if (!g_crashMessageShown) {
        g_crashMessageShown = true;
        std::string caption, text;
        BuildTerminationMessage(caption, text);
        HWND owner = g_mainFrameHwnd;
        if (IsMainThreadHung()) {
            QX_LOG("%s", "Main thread is hung, so message box is opened as a separate window");
            owner = nullptr;
        }
        // An exception from the box must not escape, or the caller would not reach
        // TerminateProcess.
        try {
            MessageBoxA(owner, text.c_str(), caption.c_str(), MB_ICONERROR);
        } catch (...) {
            QX_LOG("%s", "Crash dialog MessageBox exception!");
        }
    }
    QX_LOG("Return. From %s", Text(processType).c_str());
}

void WardmereApp::PostOtherProcessCrashToFMS(int processType) {
    QX_LOG("Enter. From %s", Text(processType).c_str());
    char buffer[kNameBuffer];
    DWORD size = kNameBuffer;
    std::string computer;
    if (GetComputerNameExA(ComputerNameDnsFullyQualified, buffer, &size))
        computer = buffer;
    else
        QX_LOG("GetComputerNameEx failed with error: %d\n", static_cast<int>(GetLastError()));
    // The first call overwrote `size` with the length it found; after a name of 12 characters,
    // GetUserNameA would be told that the buffer holds only 12.
    size = kNameBuffer;
    std::string user;
    if (GetUserNameA(buffer, &size))
        user = buffer;
    else
        QX_LOG("GetUserName() failed with error: %d\n", static_cast<int>(GetLastError()));
    // This is the executable of the reporting process; the crashed one appears in the report only
    // through its process type.
    const std::string exe = QxApps::GetCurrentProcessExe(true, true).string();
    std::optional<std::string> version;
    std::string versionText, build;
    // The running executable is the product's program, whose version the empty path names.
    if (QxInfoUtil::GetVersionString(versionText, build, ""))
        version = versionText;
    else
        QX_LOG("Failed to get version info from %s", exe.c_str());
    const std::string report = crashhandling::BuildCrashReportText(
        computer, user, g_testCrashRequested, Text(processType), exe, version);
    Hobrin::ReportQuellinEvent(8, 4, report, 0, 0, 6, 2);
    QX_LOG("Return. From %s", Text(processType).c_str());
}

// A thread that runs this code is not hung, so the main thread gets false at once. Other threads
// may wait here for up to CheckPeriodMs().
bool WardmereApp::IsMainThreadHung() {
    if (GetCurrentThreadId() == g_mainThreadId) return false;
    if (g_mainThreadHung) return true;
    if (SendMessageTimeoutA(g_mainFrameHwnd, WM_MAIN_THREAD_HANG_CHECK, 0, 0, 0,
                            hangcheck::CheckPeriodMs(), nullptr))
        return false;
    // Only a timeout counts as hung; a send that fails for another reason, such as a window that
    // has gone, does not.
    return GetLastError() == ERROR_TIMEOUT;
}
