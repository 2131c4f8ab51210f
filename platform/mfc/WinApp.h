#pragma once
// CWinApp's run sequence, headless. The one application object registers itself on
// construction (AfxGetApp). AfxWinMain runs InitInstance; FALSE goes straight to
// ExitInstance (after destroying a main window that exists); TRUE goes to Run, which calls
// PumpMessage until it returns FALSE and then returns ExitInstance(). The default
// PumpMessage takes one message (FALSE on WM_QUIT); the default ExitInstance returns the
// WM_QUIT code.

#include "mfc/Wnd.h"

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread();
    ~CWinThread() override = default;
    virtual BOOL InitInstance() { return FALSE; }
    virtual int Run();
    virtual BOOL PumpMessage();
    virtual int ExitInstance();
    CWnd* GetMainWnd() const { return m_pMainWnd; }

    CWnd* m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur;
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)

public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override;

    CString m_appName;
    LPCTSTR m_pszAppName = nullptr;  // points into m_appName
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
};

CWinApp* AfxGetApp();
// The application's main window (null without an application).
CWnd* AfxGetMainWnd();
// Runs the sequence above on the calling thread; -1 without an application object.
int AfxWinMain(int argc = 0, char** argv = nullptr);
// A message box owned by the main window, captioned with the application name.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
