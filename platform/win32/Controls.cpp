/*
 * Implements the built-in control classes as window procedures over one map from window handle to
 * state. A message reaches its class's procedure, which reads or changes the entry under g_mutex
 * and leaves what it doesn't handle to Common and the default procedure. Entries appear on first
 * use and go with WM_NCDESTROY. User actions (a click, a picked item) and a new edit text also
 * send WM_COMMAND to the parent, and that must happen with the mutex released, since the parent
 * may query the control from its handler.
 */
#include "win32/Controls.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>

#include "win32/Constants.h"
#include "win32/Window.h"

namespace win32 {
namespace {

// One struct serves all classes, each using its own part: check and pushed for buttons, items to
// selection for combo and list boxes, the range fields for track bars, columns and rows for list
// views.
struct ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    std::vector<std::string> items;
    // Runs parallel to items: each add, delete or reset changes both, so one index fits both.
    std::vector<LPARAM> itemData;
    // Either -1 for no selection or a valid index into items.
    int selection = -1;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    int tickFrequency = 1;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

std::mutex g_mutex;
std::unordered_map<HWND, ControlState>& States() {
    // Never freed, so windows destroyed during process exit still find the map.
    static auto* states = new std::unordered_map<HWND, ControlState>;
    return *states;
}

// Call with g_mutex held.
ControlState& State(HWND hwnd) {
    // Creates a default entry for a handle not seen before, so a control needs no set-up on
    // creation.
    return States()[hwnd];
}

// Sends synchronously, so the parent's handler has finished when this returns. Call it without
// g_mutex: a handler that sends BM_GETCHECK back would lock the same non-recursive mutex again. A
// window without a parent notifies nobody.
void NotifyParent(HWND hwnd, UINT code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), static_cast<WORD>(code)),
                     reinterpret_cast<LPARAM>(hwnd));
}

// The shared end of each control procedure. It takes g_mutex itself, so callers must have let go
// of it; the lock ends before the default procedure runs.
LRESULT Common(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        std::lock_guard lock(g_mutex);
        States().erase(hwnd);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Copies the terminator too but returns the length without it. The caller must provide the room:
// for a text of length 5, as the text-length message reports it, 6 bytes.
LRESULT CopyText(const std::string& text, LPARAM buffer) {
    if (!buffer) return -1;
    std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The style's low four bits choose the kind of button, read anew for each message.
    const DWORD kind = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)) & 0xF;
    switch (message) {
        case BM_GETCHECK: {
            std::lock_guard lock(g_mutex);
            return State(hwnd).check;
        }
        case BM_SETCHECK: {
            std::lock_guard lock(g_mutex);
            State(hwnd).check = static_cast<UINT>(wParam);
            return 0;
        }
        case BM_GETSTATE: {
            std::lock_guard lock(g_mutex);
            auto& s = State(hwnd);
            // Check state in the low bits, pressed state in 0x4: a checked button held down gives
            // 5.
            return static_cast<LRESULT>(s.check | (s.pushed ? 0x4 : 0));
        }
        case BM_SETSTATE: {
            std::lock_guard lock(g_mutex);
            State(hwnd).pushed = wParam != 0;
            return 0;
        }
        case BM_CLICK: {
            if (!IsWindowEnabled(hwnd)) return 0;
            if (kind == BS_AUTOCHECKBOX) {
                std::lock_guard lock(g_mutex);
                auto& s = State(hwnd);
                // An indeterminate box becomes checked, since only BST_CHECKED leads to unchecked.
                s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            } else if (kind == BS_AUTORADIOBUTTON) {
                // Uncheck the other auto radio buttons of the same parent (one group per parent).
                HWND parent = GetParent(hwnd);
                std::lock_guard lock(g_mutex);
                // Only buttons with an entry are visited; one without has never been checked, so
                // nothing is missed.
                for (auto& [other, state] : States())
                    if (other != hwnd && GetParent(other) == parent &&
                        (static_cast<DWORD>(GetWindowLongPtrA(other, GWL_STYLE)) & 0xF) ==
                            BS_AUTORADIOBUTTON)
                        state.check = BST_UNCHECKED;
                // Done after the loop because State may insert an entry, and a rehash would
                // invalidate the loop's iterators.
                State(hwnd).check = BST_CHECKED;
            }
            // The locks above end with their blocks, so the parent can already read the new check
            // state here.
            NotifyParent(hwnd, BN_CLICKED);
            return 0;
        }
        default:
            return Common(hwnd, message, wParam, lParam);
    }
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        // The text is stored first, so a parent reading it on EN_CHANGE gets the new one.
        const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        NotifyParent(hwnd, EN_CHANGE);
        return result;
    }
    return Common(hwnd, message, wParam, lParam);
}

// Combo and list boxes share this code; the flag picks the message numbers, and the combo-only
// messages are tested further down.
LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool combo) {
    const UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
    const UINT del = combo ? CB_DELETESTRING : LB_DELETESTRING;
    const UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
    const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT getSel = combo ? CB_GETCURSEL : LB_GETCURSEL;
    const UINT setSel = combo ? CB_SETCURSEL : LB_SETCURSEL;
    const UINT getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
    const UINT getTextLen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    std::unique_lock lock(g_mutex);
    auto& s = State(hwnd);
    const int n = static_cast<int>(s.items.size());
    // Through the signed LONG_PTR, so a wParam of -1 becomes index -1 and not a large number.
    const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
    if (message == add) {
        s.items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        s.itemData.push_back(0);
        // The old count is the index of the item just appended; items aren't sorted.
        return n;
    }
    if (message == del) {
        if (index < 0 || index >= n) return -1;
        s.items.erase(s.items.begin() + index);
        s.itemData.erase(s.itemData.begin() + index);
        // Keeps the selection on the same item: with 2 selected, deleting 0 makes it 1, and
        // deleting 2 itself clears it.
        if (s.selection == index)
            s.selection = -1;
        else if (s.selection > index)
            --s.selection;
        return n - 1;
    }
    if (message == reset) {
        s.items.clear();
        s.itemData.clear();
        s.selection = -1;
        return 0;
    }
    if (message == count) return n;
    if (message == getSel) return s.selection;
    if (message == setSel) {
        // -1 is accepted and clears the selection; an index out of range clears it too, but
        // reports an error.
        if (index < -1 || index >= n) {
            s.selection = -1;
            return -1;
        }
        s.selection = index;
        return combo ? index : 0;
    }
    if (message == getText) return index < 0 || index >= n ? -1 : CopyText(s.items[index], lParam);
    if (message == getTextLen)
        return index < 0 || index >= n ? -1 : static_cast<LRESULT>(s.items[index].size());
    if (combo && message == CB_FINDSTRINGEXACT) {
        const std::string wanted = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // Returns the first match, ignoring ASCII case; wParam isn't used, so the search starts at
        // the first item.
        for (int i = 0; i < n; ++i)
            if (strcasecmp(s.items[i].c_str(), wanted.c_str()) == 0) return i;
        return CB_ERR;
    }
    if (combo && message == CB_SETITEMDATA) {
        if (index < 0 || index >= n) return CB_ERR;
        s.itemData[index] = lParam;
        return 0;
    }
    if (combo && message == CB_GETITEMDATA)
        return index < 0 || index >= n ? CB_ERR : s.itemData[index];
    // Common locks the same mutex on WM_NCDESTROY and would deadlock otherwise. The reference s
    // must not be used from here on.
    lock.unlock();
    return Common(hwnd, message, wParam, lParam);
}

LRESULT ComboProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return ListProc(h, m, w, l, true);
}
LRESULT ListBoxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return ListProc(h, m, w, l, false);
}

LRESULT TrackBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_lock lock(g_mutex);
    auto& s = State(hwnd);
    switch (message) {
        case TBM_GETPOS:
            return s.position;
        case TBM_GETRANGEMIN:
            return s.rangeMin;
        case TBM_GETRANGEMAX:
            return s.rangeMax;
        case TBM_SETRANGEMIN:
            s.rangeMin = static_cast<int>(lParam);
            break;
        case TBM_SETRANGEMAX:
            s.rangeMax = static_cast<int>(lParam);
            break;
        case TBM_SETPOS:
            s.position = static_cast<int>(lParam);
            break;
        case TBM_SETTICFREQ:
            // At least 1, because the tick count divides by it.
            s.tickFrequency = std::max(1, static_cast<int>(wParam));
            return 0;
        case TBM_GETNUMTICS:
            // The two end ticks and one every tick step between them.
            return std::max(0, s.rangeMax - s.rangeMin) / s.tickFrequency + 1;
        default:
            lock.unlock();
            return Common(hwnd, message, wParam, lParam);
    }
    // Reached after a new range or position. The inner max keeps the upper bound from falling
    // below the lower, which std::clamp requires: with range 0 to 100, a new minimum of 200 moves
    // the position to 200 until the maximum follows.
    s.position = std::clamp(s.position, s.rangeMin, std::max(s.rangeMin, s.rangeMax));
    return 0;
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Common(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterBuiltInControlClasses() {
    // Classes with PlainProc have no messages of their own here; they take part only to have their
    // state erased.
    const std::pair<const char*, WNDPROC> classes[] = {
        {"Button", ButtonProc},
        {"Edit", EditProc},
        {"Static", PlainProc},
        {"ComboBox", ComboProc},
        {"ListBox", ListBoxProc},
        {"SysListView32", PlainProc},
        {"msctls_trackbar32", TrackBarProc},
        {"#32770", PlainProc},
    };
    for (auto& [name, proc] : classes) {
        WNDCLASSA wc;
        wc.lpszClassName = name;
        wc.lpfnWndProc = proc;
        RegisterClassA(&wc);
    }
}

bool SelectListItem(HWND control, int index) {
    char name[32] = {};
    GetClassNameA(control, name, sizeof(name));
    const bool combo = strcasecmp(name, "ComboBox") == 0;
    if (!combo && strcasecmp(name, "ListBox") != 0) return false;
    // Goes through messages instead of the map, so the control's own procedure does the work and
    // g_mutex is free for the notification.
    const LRESULT count = SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    if (index < 0 || index >= count) return false;
    SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Setting the selection by message doesn't tell the parent, so the notification is sent here.
    NotifyParent(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
    return true;
}

std::vector<std::vector<std::string>>* ListViewRows(HWND control) {
    char name[32] = {};
    if (!GetClassNameA(control, name, sizeof(name)) || strcasecmp(name, "SysListView32") != 0)
        return nullptr;
    std::lock_guard lock(g_mutex);
    return &State(control).rows;  // node-based map: the address stays valid until WM_NCDESTROY
}

std::vector<std::string>* ListViewColumns(HWND control) {
    char name[32] = {};
    if (!GetClassNameA(control, name, sizeof(name)) || strcasecmp(name, "SysListView32") != 0)
        return nullptr;
    std::lock_guard lock(g_mutex);
    // In the same entry as the rows, so this pointer too ends with the window's WM_NCDESTROY.
    return &State(control).columns;
}

}  // namespace win32
