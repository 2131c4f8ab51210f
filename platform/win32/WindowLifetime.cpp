// Window classes, creating and destroying windows, and the default window procedure.
#include <cstring>
#include <mutex>
#include <utility>

#include "Anvelle/Logger.h"
#include "win32/Controls.h"
#include "win32/Gdi.h"
#include "win32/OutsideWindows.h"
#include "win32/RemoteWindows.h"
#include "win32/WindowRegistry.h"

using namespace win32;
using namespace win32::detail;

// ---- Classes ----
ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(R().mutex);
    // Keys are lower case, so "Panel" and "PANEL" are the same class and the second registration
    // fails; classNames keeps the spelling first given.
    const auto key = Lower(wndClass->lpszClassName);
    if (R().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    R().classes[key] = *wndClass;
    R().classNames[key] = wndClass->lpszClassName;
    return static_cast<ATOM>(0xC000 + R().classes.size());
}

// Existing windows are not affected: each holds its own copy of the procedure and class name,
// taken when it was created.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::lock_guard lock(R().mutex);
    const auto key = Lower(className);
    R().classNames.erase(key);
    return R().classes.erase(key) ? TRUE : FALSE;
}

namespace {
std::once_flag g_builtInOnce;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
    // Must stay ahead of the lock below, because RegisterClassA takes the same non-recursive
    // mutex. Threads that arrive during the first call wait here until it has finished.
    std::call_once(g_builtInOnce, [] { RegisterBuiltInControlClasses(); });
    auto w = std::make_shared<WindowData>();
    {
        std::lock_guard lock(R().mutex);
        auto cls = R().classes.find(Lower(className));
        if (cls == R().classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            QX_LOG("Unknown window class %s.", className ? className : "(null)");
            return nullptr;
        }
        const bool child = (style & WS_CHILD) != 0;
        // A child needs a parent in this process's registry; a null handle or one from another
        // process is refused.
        if (child && (!parent || !FindLocked(parent))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto queue = CurrentQueueLocked();
        // The sequence number gives creation order and is the low half of the handle, with the
        // process id in the high half. It starts at 0x10 and steps by two, so in process 5 the
        // first window is 0x0000000500000010 and the next ends in 12.
        w->seq = R().nextSeq;
        R().nextSeq += 2;
        w->hwnd = reinterpret_cast<HWND>((static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) |
                                         w->seq);
        w->threadId = queue->threadId;
        w->queue = queue;
        w->className = R().classNames[Lower(className)];
        w->title = windowName ? windowName : "";
        w->style = style;
        w->exStyle = exStyle;
        // Each default is replaced on its own: default x and width with y 20 and height 100 give
        // the rectangle {0, 20, 640, 120}.
        if (x == CW_USEDEFAULT) x = 0;
        if (y == CW_USEDEFAULT) y = 0;
        if (width == CW_USEDEFAULT) width = 640;
        if (height == CW_USEDEFAULT) height = 480;
        w->rect = RECT{x, y, x + width, y + height};
        w->messageOnly = parent == HWND_MESSAGE;
        // The same argument means parent for a child and owner for a top-level window; a
        // message-only window gets neither, which also keeps it out of the published list.
        if (child)
            w->parent = parent;
        else if (!w->messageOnly)
            w->owner = parent;
        w->id = child ? static_cast<int>(reinterpret_cast<LONG_PTR>(menuOrId)) : 0;
        w->proc = cls->second.lpfnWndProc;
        w->instance = instance;
        // The window must be registered before WM_NCCREATE, since CallProc looks the procedure up
        // by handle and the procedure may already use the handle.
        R().windows[w->hwnd] = w;
    }
    // Lives on this stack frame, so the procedure may use the pointer only while it handles the
    // two creation messages. Position and size are the resolved numbers, not CW_USEDEFAULT.
    CREATESTRUCTA cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Zero refuses the window. It is dropped from the registry directly, so its procedure gets
    // neither WM_DESTROY nor WM_NCDESTROY.
    if (CallProc(w->hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        std::lock_guard lock(R().mutex);
        R().windows.erase(w->hwnd);
        return nullptr;
    }
    // By now WM_NCCREATE has succeeded, so a refusal takes the full destruction path and the
    // procedure can release what it set up.
    if (CallProc(w->hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w->hwnd);
        return nullptr;
    }
    PublishIfTopLevel(w);
    return w->hwnd;
}

namespace {
// Destroys a window and, by recursion, its children and owned windows. The order is WM_DESTROY to
// the window, then the whole of each child's destruction, then WM_NCDESTROY to the window, whose
// data stays registered until that last message returns.
void DestroyTree(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(R().mutex);
        auto w = FindLocked(hwnd);
        if (!w || w->destroying) return;
        // Set before any message goes out, so a procedure that calls DestroyWindow again on the
        // same handle ends at the check above instead of recursing. IsWindow answers FALSE from
        // here on.
        w->destroying = true;
        // Handles are collected first because the procedures run without the lock and may change
        // the map, which would break an iteration in progress.
        for (auto& [h, other] : R().windows)
            if ((other->parent == hwnd || other->owner == hwnd) && !other->destroying)
                children.push_back(h);
        if (R().foreground == hwnd) R().foreground = nullptr;
        if (R().focus == hwnd) R().focus = nullptr;
    }
    CallProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children) {
        // Owned windows of another thread are left to that thread.
        auto c = Find(child);
        if (c && c->threadId == GetCurrentThreadId()) DestroyTree(child);
    }
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) return;
    // Timers live in the thread's queue, not in the window, so they must be removed here or they
    // would outlast the handle. The queue is a weak reference and may already be gone.
    if (auto queue = w->queue.lock()) {
        auto& timers = queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.hwnd == hwnd; }),
                     timers.end());
    }
    R().windows.erase(hwnd);
}
}  // namespace

BOOL DestroyWindow(HWND hwnd) {
    std::shared_ptr<WindowData> w;
    if (!CheckLocal(hwnd, &w)) return FALSE;
    if (w->threadId != GetCurrentThreadId()) {
        QX_LOG("DestroyWindow from a thread that does not own the window (hwnd %p).",
               static_cast<void*>(hwnd));
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Read before the tree is destroyed. The recursion goes through DestroyTree and not this
    // function, so the list is published here once, after the whole tree is gone.
    const bool topLevel = IsTopLevel(*w);
    DestroyTree(hwnd);
    if (topLevel) PublishLocalWindows();
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    if (IsRemoteHandle(hwnd)) return FindRemoteWindow(hwnd, nullptr) ? TRUE : FALSE;
    if (IsOutsideHandle(hwnd)) return DescribeOutsideWindow(hwnd) ? TRUE : FALSE;
    auto w = Find(hwnd);
    // A window still handling its destruction messages no longer counts, though Find still returns
    // it.
    return w && !w->destroying ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT: {
            std::shared_ptr<WindowData> w;
            {
                std::lock_guard lock(R().mutex);
                w = FindLocked(hwnd);
                if (!w) return FALSE;
                w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
            }
            // Published outside the lock, because LocalTopLevelWindows takes the same mutex to
            // build the list.
            PublishIfTopLevel(w);
            return TRUE;
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lock(R().mutex);
            auto w = FindLocked(hwnd);
            return w ? static_cast<LRESULT>(w->title.size()) : 0;
        }
        case WM_GETTEXT: {
            std::lock_guard lock(R().mutex);
            auto w = FindLocked(hwnd);
            if (!w || wParam == 0 || !lParam) return 0;
            // wParam is the buffer size including the terminator: for the title "Hello" and a size
            // of 4, n is 3 and the buffer gets "Hel" plus the zero. The check for size 0 above
            // keeps the subtraction from wrapping.
            const size_t n = std::min<size_t>(w->title.size(), wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), w->title.data(), n);
            reinterpret_cast<char*>(lParam)[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_SETICON: {
            std::lock_guard lock(R().mutex);
            auto w = FindLocked(hwnd);
            if (!w) return 0;
            HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
            // Returns the icon that was set before, or null; neither icon is freed here.
            return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HICON>(lParam)));
        }
        case WM_GETICON: {
            std::lock_guard lock(R().mutex);
            auto w = FindLocked(hwnd);
            if (!w) return 0;
            // ICON_SMALL2 (2) falls back to the big icon, as Windows does.
            HICON icon = wParam == ICON_BIG     ? w->bigIcon
                         : wParam == ICON_SMALL ? w->smallIcon
                                                : (w->smallIcon ? w->smallIcon : w->bigIcon);
            return reinterpret_cast<LRESULT>(icon);
        }
        default:
            return 0;
    }
}

// Calls the given procedure directly, with no lookup of the window, so a replacement procedure can
// pass messages on to the one it replaced.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
