/*
 * Guards window messages against a null handle and logs what cannot be delivered.
 */
#include "Cindral/QXHMsg.h"

#include <cstdlib>

#include "Anvelle/Logger.h"
#include "win32/Sync.h"
#include "win32/Window.h"

BOOL QXHMsg::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // In Win32 a null window posts to the calling thread's own queue, so it is refused here.
    if (!hwnd) {
        QX_LOG("WARNING: No window to post message 0x%x to.", message);
        return FALSE;
    }
    const BOOL posted = PostMessageA(hwnd, message, wParam, lParam);
    if (!posted) QX_LOG("WARNING: Failed to post message 0x%x: error %u.", message, GetLastError());
    return posted;
}

BOOL QXHMsg::Post(HWND hwnd, QXHMsgEnum message, WPARAM wParam, LPARAM lParam) {
    return Post(hwnd, static_cast<UINT>(message), wParam, lParam);
}

LRESULT QXHMsg::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) {
        QX_LOG("WARNING: No window to send message 0x%x to.", message);
        return 0;
    }
    return SendMessageA(hwnd, message, wParam, lParam);
}

LRESULT QXHMsg::CrashApp() {
    // Logged first, because abort ends the process without running destructors or exit handlers.
    QX_LOG("%s", "Crashing the application on request.");
    std::abort();
}
