#pragma once
// Posting and sending window and thread messages, and fetching and dispatching them on the
// owning thread (the delivery order is described in Window.h).

#include <memory>

#include "win32/Constants.h"
#include "win32/Sync.h"
#include "win32/Types.h"

// FALSE (ERROR_INVALID_WINDOW_HANDLE) when the window is unknown, destroyed, or its thread
// has ended: the sender still owns any payload and must free it.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    return PostMessageA(h, m, w, l);
}
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Same thread: a direct call. Other thread: waits until the owner handles it. 0 for a dead window.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    return SendMessageA(h, m, w, l);
}
// Non-zero on success with *result set; 0 on time-out (GetLastError() == ERROR_TIMEOUT) or for
// a dead window (ERROR_INVALID_WINDOW_HANDLE). A send that timed out before the owner
// started it is dropped, so the owner never reads a payload the sender has since freed.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result);
inline LRESULT SendMessageTimeout(HWND h, UINT m, WPARAM w, LPARAM l, UINT f, UINT t,
                                  PDWORD_PTR r) {
    return SendMessageTimeoutA(h, m, w, l, f, t, r);
}
// Same number for the same name (case-insensitive) within the process, from 0xC000 up.
UINT RegisterWindowMessageA(LPCSTR name);

// >0 for a message, 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
inline BOOL GetMessage(LPMSG m, HWND h, UINT a, UINT b) {
    return GetMessageA(m, h, a, b);
}
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
inline BOOL PeekMessage(LPMSG m, HWND h, UINT a, UINT b, UINT f) {
    return PeekMessageA(m, h, a, b, f);
}
BOOL TranslateMessage(const MSG* msg);
// Calls the window's procedure (or a WM_TIMER's TIMERPROC, or a posted task). 0 for a
// message to a window destroyed meanwhile.
LRESULT DispatchMessageA(const MSG* msg);
inline LRESULT DispatchMessage(const MSG* msg) {
    return DispatchMessageA(msg);
}
void PostQuitMessage(int exitCode);
// TRUE while the current thread is handling a message sent from another thread.
BOOL InSendMessage();

namespace win32 {
// The process that posted or sent the message being handled on the calling thread: for a
// message from another process the peer's id as the kernel reported it for the socket it
// came over (SO_PEERCRED, not a value the sender chose); for a local message, and outside
// any handler, this process's id. Handlers that act only for product processes check it.
DWORD GetMessageSenderProcessId();

// Internal to the stand-in: while one lives, the posts and sends the calling thread makes are
// recorded as coming from `processId` (the remote-window listener forwarding a peer's message).
class ScopedMessageSender {
public:
    explicit ScopedMessageSender(DWORD processId);
    ~ScopedMessageSender();
    ScopedMessageSender(const ScopedMessageSender&) = delete;
    ScopedMessageSender& operator=(const ScopedMessageSender&) = delete;

private:
    DWORD m_saved;
};

// Internal to the stand-in: SendMessageTimeoutA to a window of this process, for a payload that
// `payload` owns (what lParam points into). The message keeps the payload until its handler has
// returned: a time-out that ends while the handler runs leaves it nothing freed to read or write.
// The caller reads the payload only after a success.
LRESULT SendMessageWithPayload(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT timeoutMs, std::shared_ptr<const void> payload,
                               PDWORD_PTR result);
}  // namespace win32
