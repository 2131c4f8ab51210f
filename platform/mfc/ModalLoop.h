#pragma once
// What a modal dialog and a modal property sheet share: the owner that is disabled while they
// run, and the message loop.

#include "mfc/WinApp.h"
#include "mfc/Wnd.h"
#include "win32/Window.h"

namespace mfc_detail {

// The owner of a modal window (the given parent, else the main window), disabled from
// construction until Restore() — on every path, since the destructor restores too.
class ModalOwner {
public:
    explicit ModalOwner(CWnd* preferred) {
        CWnd* owner = preferred ? preferred : AfxGetMainWnd();
        m_hwnd = owner ? owner->m_hWnd : nullptr;
        m_disabled = m_hwnd && ::IsWindowEnabled(m_hwnd);
        if (m_disabled) ::EnableWindow(m_hwnd, FALSE);
    }
    ~ModalOwner() { Restore(); }
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

    HWND Handle() const { return m_hwnd; }
    void Restore() {
        if (m_disabled) ::EnableWindow(m_hwnd, TRUE);
        m_disabled = false;
    }

private:
    HWND m_hwnd = nullptr;
    bool m_disabled = false;
};

// Runs the thread's loop while the window is modal and lives. A WM_QUIT that arrives meanwhile
// is posted again for the outer loop and ends the dialog with -1.

inline void RunModalLoop(const bool& modalRunning, const HWND& window, int& modalResult) {
    MSG msg;
    while (modalRunning && window) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            modalResult = -1;
            break;
        }
        if (got < 0) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace mfc_detail
