// Window state: texts, visibility, geometry, focus and window longs. There are no pixels:
// geometry, texts and flags are data. The relations between windows are in WindowRelations.cpp.
#include <algorithm>
#include <cstring>

#include "Anvelle/Logger.h"
#include "win32/OutsideWindows.h"
#include "win32/RemoteWindows.h"
#include "win32/WindowChanges.h"
#include "win32/WindowRegistry.h"

using namespace win32;
using namespace win32::detail;

// Keeps and reports the state of windows: title, style bits, rectangle, focus, foreground and
// pending paints. For a window of this process that state is in the registry R(), guarded by its
// mutex; functions that also notify change it under the lock, release the lock, and only then send
// messages, publish and tell observers. Remote handles are served by RemoteCall or
// FindRemoteWindow, outside handles by DescribeOutsideWindow and ActivateOutsideWindow, so the
// kind of handle is tested before the registry is consulted. Visibility, minimised, maximised and
// enabled are bits of one style word, which the show, enable and window-long functions share.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (IsRemoteHandle(hwnd)) {
        QX_LOG("SetWindowTextA on another process's window is not supported.");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The text travels as WM_SETTEXT, so the window's procedure decides what becomes of it;
    // nothing is stored here. A null text is sent as an empty string.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

namespace {
// Shared by GetWindowTextA and GetWindowTextLengthA, so both see the same title for each kind of
// handle. On failure it returns false and leaves the string untouched. A local title is copied
// under the lock, as another thread may be changing it.
bool ReadTitle(HWND hwnd, std::string* title) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return false;
        *title = info.title;
        return true;
    }
    if (IsOutsideHandle(hwnd)) {
        const auto info = DescribeOutsideWindow(hwnd, OutsideWindowInfo::Title);
        if (info) *title = info->title;
        return info.has_value();
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) return false;
    *title = w->title;
    return true;
}
}  // namespace

int GetWindowTextA(HWND hwnd, LPSTR buffer, int bufferSize) {
    std::string title;
    if (!ReadTitle(hwnd, &title) || !buffer || bufferSize <= 0) {
        // A caller that ignores the result still finds a terminated, empty string, provided there
        // is room for one byte.
        if (buffer && bufferSize > 0) buffer[0] = 0;
        return 0;
    }
    // The last byte is reserved for the terminator: a title of 12 bytes in a buffer of 8 is cut to
    // 7, and 7 is returned.
    const size_t n = std::min<size_t>(title.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, title.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// Counts bytes without the terminator, so a buffer for GetWindowTextA needs one more. An unknown
// window and an empty title both give 0.
int GetWindowTextLengthA(HWND hwnd) {
    std::string title;
    return ReadTitle(hwnd, &title) ? static_cast<int>(title.size()) : 0;
}

namespace {
// Another program's window is only ever brought forward (restored when minimised); the
// station neither hides nor resizes it.
BOOL ShowOutsideWindow(HWND hwnd, int command) {
    // Described before the activation, so the result is whether the window was visible beforehand,
    // as ShowWindow reports it for local windows.
    const auto info = DescribeOutsideWindow(hwnd);
    if (!info) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    switch (command) {
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOW:
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            ActivateOutsideWindow(hwnd);
            return info->visible ? TRUE : FALSE;
        default:
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
    }
}
}  // namespace

// Returns the visibility from before the call, not success: showing a hidden window gives FALSE.
// The registry is changed under the lock, and the before and after values kept in locals decide
// which notifications follow.
BOOL ShowWindow(HWND hwnd, int command) {
    if (IsRemoteHandle(hwnd)) {
        LRESULT result = 0;
        bool timedOut = false;
        return RemoteCall(hwnd, RemoteOp::Show, 0, static_cast<WPARAM>(command), 0, 5000, &result,
                          &timedOut) &&
                       result
                   ? TRUE
                   : FALSE;
    }
    if (IsOutsideHandle(hwnd)) return ShowOutsideWindow(hwnd, command);
    // Declared outside the locked block so that the shared pointer keeps the data alive for
    // publishing, even if a message handler destroys the window.
    std::shared_ptr<WindowData> w;
    bool wasVisible = false, nowVisible = false;
    DWORD stateBefore = 0, stateAfter = 0;
    {
        std::lock_guard lock(R().mutex);
        w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = (w->style & WS_VISIBLE) != 0;
        stateBefore = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
        DWORD& s = w->style;
        switch (command) {
            case SW_HIDE:
                s &= ~WS_VISIBLE;
                break;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
            case SW_SHOWMINNOACTIVE:
                // Minimised and maximised exclude each other, so setting one clears the other. A
                // minimised window still counts as visible.
                s = (s | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE;
                break;
            case SW_SHOWMAXIMIZED:
                s = (s | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
                s = (s | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
                break;
            default:
                // The remaining commands, SW_SHOW among them, only add visibility: a minimised
                // window stays minimised.
                s |= WS_VISIBLE;
                break;
        }
        nowVisible = (s & WS_VISIBLE) != 0;
        stateAfter = s & (WS_MINIMIZE | WS_MAXIMIZE);
        // Commands that show without activating leave the foreground alone, and a child window
        // never takes it here.
        if (nowVisible && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
            command != SW_SHOWMINNOACTIVE && IsTopLevel(*w) && command != SW_HIDE)
            R().foreground = hwnd;
    }
    // Sent after the lock is released, because the handler is free to use the registry. Showing a
    // window that is already visible sends nothing.
    if (wasVisible != nowVisible) SendMessageA(hwnd, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
    PublishIfTopLevel(w);
    // Compared apart from visibility, so one call can report both. Restoring a hidden, minimised
    // window goes from WS_MINIMIZE to 0 and tells Restored, then Shown.
    if (stateBefore != stateAfter)
        TellWindowObservers(hwnd, (stateAfter & WS_MINIMIZE)   ? WindowChange::Minimized
                                  : (stateAfter & WS_MAXIMIZE) ? WindowChange::Maximized
                                                               : WindowChange::Restored);
    if (wasVisible != nowVisible)
        TellWindowObservers(hwnd, nowVisible ? WindowChange::Shown : WindowChange::Hidden);
    return wasVisible ? TRUE : FALSE;
}

// A local window is visible only if it and each ancestor found have WS_VISIBLE. A button with the
// bit set inside a hidden dialog gives FALSE. Owners are not part of the walk.
BOOL IsWindowVisible(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        return FindRemoteWindow(hwnd, &info) && info.visible ? TRUE : FALSE;
    }
    if (IsOutsideHandle(hwnd)) {
        const auto info = DescribeOutsideWindow(hwnd);
        return info && info->visible ? TRUE : FALSE;
    }
    std::lock_guard lock(R().mutex);
    for (auto w = FindLocked(hwnd); w; w = w->parent ? FindLocked(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    // The loop also falls through when the handle was unknown from the start; this look-up tells
    // that case from a fully visible chain.
    return FindLocked(hwnd) ? TRUE : FALSE;
}

namespace {
// The style bits an outside window's state stands for.
DWORD OutsideStyle(const OutsideWindowInfo& info) {
    return (info.visible ? WS_VISIBLE : 0) | (info.iconic ? WS_MINIMIZE : 0) |
           (info.zoomed ? WS_MAXIMIZE : 0);
}

// An unknown window yields 0, which IsIconic and IsZoomed read as neither minimised nor maximised.
DWORD StyleOf(HWND hwnd) {
    if (IsOutsideHandle(hwnd)) {
        const auto info = DescribeOutsideWindow(hwnd, OutsideWindowInfo::State);
        return info ? OutsideStyle(*info) : 0;
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    return w ? w->style : 0;
}
}  // namespace

BOOL IsIconic(HWND hwnd) {
    return (StyleOf(hwnd) & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
    return (StyleOf(hwnd) & WS_MAXIMIZE) ? TRUE : FALSE;
}

// The result is whether the window was disabled before, so FALSE is the normal answer when
// disabling an enabled window.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    if (IsRemoteHandle(hwnd)) {
        LRESULT result = 0;
        bool timedOut = false;
        // The answer is taken from result alone; it starts at 0 and so stays FALSE if the call
        // writes nothing.
        RemoteCall(hwnd, RemoteOp::Enable, 0, enable ? 1 : 0, 0, 5000, &result, &timedOut);
        return static_cast<BOOL>(result);
    }
    bool wasDisabled = false;
    {
        std::lock_guard lock(R().mutex);
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // Equality means a change, as one side says disabled and the other asks for enabled. Disabled
    // and enable TRUE: true == true, so WM_ENABLE is sent. Disabled and enable FALSE: true ==
    // false, so nothing is.
    if (wasDisabled == (enable != FALSE)) {
        SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        PublishIfTopLevel(Find(hwnd));
    }
    return wasDisabled ? TRUE : FALSE;
}

// An unknown window is reported as not enabled, so FALSE alone does not prove that it is disabled.
BOOL IsWindowEnabled(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        return FindRemoteWindow(hwnd, &info) && info.enabled ? TRUE : FALSE;
    }
    auto w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// The rectangle is written only on success; on failure the caller's values remain.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return FALSE;
        *rect = info.rect;
        return TRUE;
    }
    if (IsOutsideHandle(hwnd)) {
        const auto info = DescribeOutsideWindow(hwnd, OutsideWindowInfo::Rect);
        if (!info) return FALSE;  // gone, or not told (its last error says which)
        *rect = info->rect;
        return TRUE;
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

// There is no frame to subtract, so the client area has the window's full size, moved to the
// origin: 100,50 to 500,350 becomes 0,0 to 400,300.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    RECT r;
    if (!rect || !GetWindowRect(hwnd, &r)) return FALSE;
    *rect = RECT{0, 0, RectWidth(r), RectHeight(r)};
    return TRUE;
}

// Works out the new rectangle from the old one and the flags, stores it under the lock, then
// notifies from the two copies. Messages to the window come first, then showing or hiding,
// publishing, and the observers.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    std::shared_ptr<WindowData> w;
    RECT before, after;
    {
        std::lock_guard lock(R().mutex);
        w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        before = w->rect;
        after = before;
        // A move carries the size along: a window at 100,50 to 500,350 moved to 10,20 ends at
        // 410,320.
        if (!(flags & SWP_NOMOVE)) {
            after.left = x;
            after.top = y;
            after.right = x + RectWidth(before);
            after.bottom = y + RectHeight(before);
        }
        // Has to follow the move, since the new right and bottom edges are measured from the top
        // left corner chosen there. With SWP_NOMOVE that is the old corner.
        if (!(flags & SWP_NOSIZE)) {
            after.right = after.left + cx;
            after.bottom = after.top + cy;
        }
        w->rect = after;
        // Of the stacking order only the topmost bit is kept; any other insertAfter changes
        // nothing.
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    // Each coordinate is packed as 16 bits, so x = -10 travels as 0xFFF6 and the receiver must
    // read it as signed. An unchanged position sends nothing.
    if (after.left != before.left || after.top != before.top)
        SendMessageA(hwnd, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(after.left), static_cast<WORD>(after.top)));
    // Sizes are compared, not edges, because a plain move shifts the right and bottom edges too
    // and must not look like a resize.
    if (RectWidth(after) != RectWidth(before) || RectHeight(after) != RectHeight(before))
        SendMessageA(
            hwnd, WM_SIZE, 0,
            MAKELPARAM(static_cast<WORD>(RectWidth(after)), static_cast<WORD>(RectHeight(after))));
    // SW_SHOWNA makes the window visible without making it the foreground window. If both flags
    // are given, it is shown and then hidden.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    PublishIfTopLevel(w);
    if (after.left != before.left || after.top != before.top)
        TellWindowObservers(hwnd, WindowChange::Moved);
    if (RectWidth(after) != RectWidth(before) || RectHeight(after) != RectHeight(before))
        TellWindowObservers(hwnd, WindowChange::Resized);
    return TRUE;
}

// SWP_NOZORDER makes the null insertAfter irrelevant, so the topmost bit survives. The repaint
// argument is ignored.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// For a local window this only records the handle: no message is sent, and the focus is not moved.
// Any registered window is accepted, whether visible or not.
BOOL SetForegroundWindow(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) {
        LRESULT result = 0;
        bool timedOut = false;
        return RemoteCall(hwnd, RemoteOp::Foreground, 0, 0, 0, 5000, &result, &timedOut) && result
                   ? TRUE
                   : FALSE;
    }
    if (IsOutsideHandle(hwnd)) {
        if (ActivateOutsideWindow(hwnd)) return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(R().mutex);
    if (!FindLocked(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    R().foreground = hwnd;
    return TRUE;
}

HWND GetForegroundWindow() {
    std::lock_guard lock(R().mutex);
    return R().foreground;
}

// No stacking order is kept, so coming to the top amounts to becoming the foreground window.
BOOL BringWindowToTop(HWND hwnd) {
    return SetForegroundWindow(hwnd);
}

BOOL AllowSetForegroundWindow(DWORD) {
    return TRUE;
}

// A null handle clears the focus. Null is returned on failure and also when nothing had the focus
// before.
HWND SetFocus(HWND hwnd) {
    HWND previous;
    {
        std::lock_guard lock(R().mutex);
        if (hwnd && !FindLocked(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        previous = R().focus;
        R().focus = hwnd;
    }
    // The loser is told before the winner, each with the other's handle. The registry already
    // holds the new focus, so GetFocus called in either handler returns the new value unless it
    // was changed again. Refocusing the same window sends nothing.
    if (previous && previous != hwnd)
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && previous != hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus() {
    std::lock_guard lock(R().mutex);
    return R().focus;
}

// Painting has no pixels here, but handlers still run on WM_PAINT (some refresh what the page
// shows there): an invalidated window of this process is marked for a paint, which its
// thread's queue hands out once nothing is sent or posted, before timers; UpdateWindow sends it
// at once. The rectangle and the erase flag are not kept: a paint covers the whole window.
BOOL InvalidateRect(HWND hwnd, LPCRECT, BOOL) {
    // With no window named, the call succeeds without marking anything.
    if (hwnd == nullptr) return TRUE;
    if (IsRemoteHandle(hwnd) || IsOutsideHandle(hwnd)) return IsWindow(hwnd);
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(R().mutex);
        auto w = FindLocked(hwnd);
        if (!w) return FALSE;
        queue = w->queue.lock();
        // The window holds its queue weakly; once the queue is gone there is nowhere to put the
        // mark.
        if (!queue) return TRUE;
        // A window is listed at most once, so several invalidations before the next paint lead to
        // a single WM_PAINT.
        if (std::find(queue->paints.begin(), queue->paints.end(), hwnd) == queue->paints.end())
            queue->paints.push_back(hwnd);
    }
    // Called outside the lock, so a thread it wakes does not have to wait for this one to leave
    // the registry. The local shared pointer keeps the queue alive until then.
    Notify(queue);
    return TRUE;
}
BOOL UpdateWindow(HWND hwnd) {
    if (IsRemoteHandle(hwnd) || IsOutsideHandle(hwnd)) return IsWindow(hwnd);
    bool pending = false;
    {
        std::lock_guard lock(R().mutex);
        auto w = FindLocked(hwnd);
        if (!w) return FALSE;
        // The mark is removed before the message is sent, so the queue does not hand out the same
        // paint again. If none was pending, no WM_PAINT is sent.
        if (auto queue = w->queue.lock()) pending = std::erase(queue->paints, hwnd) > 0;
    }
    // A handler that invalidates the window again sets a new mark, which waits for a later paint.
    if (pending) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}
BOOL RedrawWindow(HWND hwnd, LPCRECT, void*, UINT) {
    return hwnd == nullptr || IsWindow(hwnd);
}

// Zero is a failure but also a possible value, such as user data never set. For an outside window
// only the two style words can be asked for, and they are built from its described state.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    if (IsOutsideHandle(hwnd)) {
        const auto info = DescribeOutsideWindow(hwnd, OutsideWindowInfo::State);
        if (info && index == GWL_STYLE) return static_cast<LONG_PTR>(OutsideStyle(*info));
        if (info && index == GWL_EXSTYLE) return info->topmost ? WS_EX_TOPMOST : 0;
        if (info) SetLastError(ERROR_INVALID_PARAMETER);  // else DescribeOutsideWindow's
        return 0;
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            // The same rule as GetParent: the owner is seen only when there is no parent.
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

// Replaces one field and returns the old value, all under one lock. It only stores: no message is
// sent and nothing is published, so changing style bits here does not have the side effects of
// ShowWindow or EnableWindow.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_WNDPROC:
            // The old procedure is returned so that a replacement can pass on the messages it does
            // not handle.
            previous = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HWNDPARENT:  // the owner of a top-level window
            previous = reinterpret_cast<LONG_PTR>(w->owner);
            w->owner = reinterpret_cast<HWND>(value);
            break;
        case GWLP_ID:
            previous = w->id;
            // GetDlgItem searches by this id, so the window is found under the new number from
            // here on.
            w->id = static_cast<int>(value);
            break;
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(w->style);
            // The whole word is replaced. To change one bit, read the style first and merge: a
            // value without WS_VISIBLE makes IsWindowVisible answer FALSE for the window and its
            // children.
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            previous = w->userData;
            w->userData = value;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
    // Clears the last error because a previous value of 0 looks like failure; a caller that gets 0
    // can check the error to tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return previous;
}
