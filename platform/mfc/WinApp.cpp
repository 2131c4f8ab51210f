/*
 * Starts the application and runs its message loop. The first CWinApp constructed puts itself in
 * an atomic pointer, through which AfxWinMain and the other free functions find it. AfxWinMain
 * prepares the command line and message queue before InitInstance, so that code can already use
 * both. The last message taken stays in m_msgCur, where ExitInstance looks for the exit code.
 */
#include "mfc/WinApp.h"

#include <atomic>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/Sync.h"

namespace {
std::atomic<CWinApp*> g_app{nullptr};
}

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinThread::CWinThread() : m_nThreadID(GetCurrentThreadId()) {}

int CWinThread::Run() {
    m_nThreadID = GetCurrentThreadId();
    for (;;) {
        if (!PumpMessage()) return ExitInstance();
    }
}

// GetMessageA gives 0 for WM_QUIT and -1 on error; both end the loop.
BOOL CWinThread::PumpMessage() {
    const BOOL got = GetMessageA(&m_msgCur, nullptr, 0, 0);
    if (got <= 0) return FALSE;
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
    return TRUE;
}

// Gives 0 if the last message was not WM_QUIT, as when InitInstance fails before a message is
// pumped.
int CWinThread::ExitInstance() {
    return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0;
}

CWinApp::CWinApp(LPCTSTR appName) : m_appName(appName ? appName : "") {
    m_pszAppName = m_appName.GetString();
    CWinApp* expected = nullptr;
    if (!g_app.compare_exchange_strong(expected, this))
        QX_LOG("A second application object was made; the first stays.");
}

// Clears the pointer only if it names this object, so destroying a rejected second one leaves the
// first registered.
CWinApp::~CWinApp() {
    CWinApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

int CWinApp::ExitInstance() {
    return CWinThread::ExitInstance();
}

CWinApp* AfxGetApp() {
    return g_app.load();
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        QX_LOG("No application object.");
        return -1;
    }
    // Static because m_lpCmdLine points into its buffer after this function returns.
    static std::string commandLine;
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name.
    for (int i = 1; argv && i < argc; ++i) args.push_back(argv[i]);
    commandLine = win32::JoinCommandLine(args);  // the arguments only, as MFC gives them
    app->m_lpCmdLine = commandLine.data();
    app->m_nThreadID = GetCurrentThreadId();
    win32::EnsureMessageQueue();
    if (!app->InitInstance()) {
        if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

// Without an application object the box has no owner and a null caption.
int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWinApp* app = AfxGetApp();
    CWnd* main = AfxGetMainWnd();
    return MessageBoxA(main ? main->m_hWnd : nullptr, text, app ? app->m_pszAppName : nullptr,
                       type);
}
