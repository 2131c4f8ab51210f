#pragma once
// The message loop of a modal dialog or property sheet: runs the thread's loop while the
// dialog is modal and its window lives. A WM_QUIT that arrives meanwhile is posted again for
// the outer loop and ends the dialog with -1.

#include "win32/Window.h"

namespace mfc_detail {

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
