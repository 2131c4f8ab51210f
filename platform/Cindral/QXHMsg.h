#pragma once
// Window-message helpers: post and send to a window of this or another of the product's
// processes (win32/Window.h), logging failures.

#include "win32/Types.h"

enum QXHMsgEnum : UINT {
    QXHMSG_CRASH_APP = 0x8001,
    QXHMSG_PROCESS_CEF_MESSAGE = 0x8002,
};

class QXHMsg {
public:
    // Non-zero when the message was queued. Zero (logged) for a null, unknown or dead window;
    // the caller then still owns any payload and frees it.
    static BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static BOOL Post(HWND hwnd, QXHMsgEnum message, WPARAM wParam, LPARAM lParam);
    // Waits until the window's thread has handled the message and returns its result; 0 for a
    // null or dead window.
    static LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Ends the process abnormally (a deliberate crash for testing the crash handling).
    [[noreturn]] static LRESULT CrashApp();
};
