// Window relations and look-ups: parent, owner and children, dialog items, class names, finding
// and enumerating windows, and the thread and process a window belongs to.
#include <algorithm>
#include <cstring>

#include "Anvelle/Logger.h"
#include "win32/OutsideWindows.h"
#include "win32/RemoteWindows.h"
#include "win32/WindowChanges.h"
#include "win32/WindowRegistry.h"

using namespace win32;
using namespace win32::detail;

// Answers questions about how windows relate, drawing on up to three sources picked by the kind of
// handle. Windows of this process live in the registry R(), read and changed under its mutex;
// remote handles go to RemoteCall, FindRemoteWindow and ListRemoteWindows, outside handles to
// DescribeOutsideWindow. The by-handle queries that cover more than one kind test it first and
// fall through to the registry. Searches and enumeration visit local windows before those of other
// sources. Parent and owner are separate fields, and a window with both reports its parent.
HWND GetParent(HWND hwnd) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

// Swaps the parent and keeps WS_CHILD in step with it; the owner stays as it was. Null is returned
// on failure, but also for a window that had no parent.
HWND SetParent(HWND child, HWND newParent) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(child);
    // Both handles are checked before anything is written, so a bad new parent leaves the child
    // unchanged.
    if (!w || (newParent && !FindLocked(newParent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = w->parent;
    w->parent = newParent;
    if (newParent)
        w->style |= WS_CHILD;
    else
        w->style &= ~WS_CHILD;
    return previous;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    if (IsOutsideHandle(hwnd)) {
        const auto info = DescribeOutsideWindow(hwnd, OutsideWindowInfo::Owner);
        if (info && relation == GW_OWNER)
            return info->ownerId ? OutsideHandle(info->ownerId) : nullptr;
        // A description means the window exists and only the relation is unsupported.
        SetLastError(info ? ERROR_NOT_SUPPORTED : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_CHILD) {
        std::shared_ptr<WindowData> first;
        // The child with the lowest seq wins, whatever order the container yields: children with
        // seq 7, 3 and 9 give the one with 3.
        for (auto& [h, other] : R().windows)
            if (other->parent == hwnd && (!first || other->seq < first->seq)) first = other;
        return first ? first->hwnd : nullptr;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    if (IsRemoteHandle(dialog)) {
        // Asked of the dialog's own process, as another program reaches a dialog's controls.
        LRESULT item = 0;
        bool timedOut = false;
        if (RemoteCall(dialog, RemoteOp::DlgItem, 0, static_cast<WPARAM>(id), 0, 5000, &item,
                       &timedOut) &&
            item)
            return reinterpret_cast<HWND>(item);
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(R().mutex);
    // Only direct children are looked at, and one being destroyed no longer counts, so its id can
    // be found on a replacement.
    for (auto& [h, other] : R().windows)
        if (other->parent == dialog && other->id == id && !other->destroying) return h;
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto w = Find(hwnd);
    return w ? w->id : 0;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int bufferSize) {
    std::string name;
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return 0;
        name = info.className;
    } else if (IsOutsideHandle(hwnd)) {
        const auto info = DescribeOutsideWindow(hwnd, OutsideWindowInfo::Class);
        if (!info) return 0;
        name = info->className;
    } else {
        auto w = Find(hwnd);
        if (!w) return 0;
        name = w->className;
    }
    // Must precede the subtraction below: a size of 0 would give -1, which turns into a huge
    // size_t.
    if (!buffer || bufferSize <= 0) return 0;
    // One byte is kept for the terminator: a 10-character name in a buffer of 5 copies 4
    // characters and returns 4.
    const size_t n = std::min<size_t>(name.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    const std::string cls = Lower(className);
    // A null argument matches anything. Class names are compared through Lower on both sides,
    // titles exactly.
    auto matches = [&](const RemoteWindowInfo& info) {
        return (!className || Lower(info.className.c_str()) == cls) &&
               (!windowName || info.title == windowName);
    };
    for (auto& info : LocalTopLevelWindows())
        if (matches(info)) return info.hwnd;
    for (auto& info : ListRemoteWindows())
        if (matches(info)) return info.hwnd;
    return nullptr;
}

// Each later list is asked for only if the callback accepted every window before it.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
    if (!callback) return FALSE;
    for (auto& info : LocalTopLevelWindows())
        if (!callback(info.hwnd, lParam)) return TRUE;
    for (auto& info : ListRemoteWindows())
        if (!callback(info.hwnd, lParam)) return TRUE;
    for (HWND outside : OutsideTopLevelWindows())
        if (!callback(outside, lParam)) return TRUE;
    return TRUE;
}

// The result is the thread id, with 0 for failure; the process id is optional and is left
// unwritten when the look-up fails.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return 0;
        if (processId) *processId = info.processId;
        return info.threadId;
    }
    if (IsOutsideHandle(hwnd)) {
        // A process's main thread has the process's id.
        const auto info = DescribeOutsideWindow(hwnd, OutsideWindowInfo::Process);
        if (!info) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (processId) *processId = info->processId;
        return info->processId;
    }
    auto w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
}
