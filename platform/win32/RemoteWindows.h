#pragma once
// Windows of the product's other processes.
//
// A process that creates a top-level window publishes its top-level windows in
// <RuntimeFolder()>/windows/<pid>.windows (one line per window: handle, thread id, visible,
// enabled, rect, class and title; rewritten atomically on change) and listens on the Unix
// socket <RuntimeFolder()>/windows/<pid>.sock. The folder is 0700 and the socket 0600, and a
// listener answers only peers of its own user id (SO_PEERCRED).
//
// Another process finds those windows (FindWindowA, EnumWindows, IsWindow, GetWindowRect,
// GetWindowThreadProcessId) from the files of processes that are still alive, and a
// PostMessage / SendMessage(Timeout) to such a handle travels over the socket: the listener
// posts or sends it to the window in its own process and answers with the result. Only
// integers cross (RemoteWire.h): a system message whose parameters are pointers, or that is the
// window's own life-cycle notice, is refused on both sides, except the ones the platform
// marshals when sent (CrossProcessMessages.h):
// WM_COPYDATA's bytes reach the receiver as a COPYDATASTRUCT of its own, WM_SETTEXT's text as
// its own copy (at most kMostCrossingText), and WM_GETTEXT's text comes back into the sender's
// buffer. What a sent message points into is the message's own until its handler returns, also
// when the sender's time-out ends first (the peer is then told it timed out).
// ShowWindow/SetForegroundWindow/EnableWindow on a remote handle are forwarded the same way, and
// GetDlgItem on one asks that process for the dialog's control (whose handle is then remote too).

#include <string>
#include <vector>

#include "win32/Types.h"

namespace win32 {

struct RemoteWindowInfo {
    HWND hwnd = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0;
    bool visible = false;
    bool enabled = true;
    RECT rect;
    std::string className;
    std::string title;
};

// True when the handle belongs to another process.
bool IsRemoteHandle(HWND hwnd);
DWORD ProcessIdOfHandle(HWND hwnd);
// Published windows of other live processes of this user, in process id order.
std::vector<RemoteWindowInfo> ListRemoteWindows();
bool FindRemoteWindow(HWND hwnd, RemoteWindowInfo* info);

enum class RemoteOp : int {
    Post = 1,
    Send = 2,
    Show = 3,
    Enable = 4,
    Foreground = 5,
    Alive = 6,
    DlgItem = 7,  // wParam: the control's id; the result: its handle, or 0
};
// Performs `op` on a window of another process; false when the process cannot be reached,
// the peer refused, or the time-out (real time) passed (then *timedOut is true).
bool RemoteCall(HWND hwnd, RemoteOp op, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                LRESULT* result, bool* timedOut);

// Called by the window registry when this process's top-level windows change: rewrites the
// published file and starts the listener on first use. False, with the reason in *why, when the
// windows cannot be published (other processes could not find or reach them).
bool PublishLocalWindows(std::string* why = nullptr);
// Stops the listener and removes the published files (process exit or tests).
void StopRemoteWindows();

// The peer check of the listener: a peer is accepted only with our own user id.
bool IsAcceptedPeerUid(unsigned int peerUid);

}  // namespace win32
