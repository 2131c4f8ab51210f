/*
 * Gathers window moves in a heap-allocated batch and applies them later in one pass, and answers
 * frame-size requests by leaving the rectangle as given. The batch pointer passes from begin
 * through each defer call to end, which frees it.
 */
#include "win32/WindowLayout.h"

#include <vector>

#include "win32/Sync.h"
#include "win32/Window.h"

struct HDWP__ {
    struct Entry {
        HWND hwnd;
        HWND insertAfter;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Entry> entries;
};

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;  // no non-client area headless
}

HDWP BeginDeferWindowPos(int expected) {
    if (expected < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* batch = new HDWP__();
    batch->entries.reserve(static_cast<size_t>(expected));
    return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
    if (!batch) return nullptr;
    if (!IsWindow(hwnd)) {
        // The batch is gone from here on, so a caller must go on with the returned pointer and not
        // the one it passed in.
        delete batch;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    batch->entries.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
    if (!batch) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A failed entry neither stops the later ones nor undoes the earlier: if the second of three
    // fails, the first and third are still applied.
    BOOL all = TRUE;
    for (const auto& e : batch->entries)
        if (!SetWindowPos(e.hwnd, e.insertAfter, e.x, e.y, e.cx, e.cy, e.flags)) all = FALSE;
    delete batch;
    return all;
}
