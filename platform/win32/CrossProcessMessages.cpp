#include "win32/CrossProcessMessages.h"

#include <algorithm>
#include <iterator>

#include "win32/Constants.h"

namespace win32 {
namespace {

// The system messages whose wParam and lParam are plain values, as ranges of message numbers
// (inclusive), in order. The window's own life-cycle notices are left out although their
// parameters are plain: WM_CREATE, WM_DESTROY, WM_NCCREATE, WM_NCDESTROY and WM_QUIT tell a
// window's code that the window (or its thread's loop) begins or ends, which only the platform
// knows; from another process they would tear down a window that lives on.
struct Range {
    UINT first, last;
};
constexpr Range kPlainValues[] = {
    {0x0000, 0x0000},  // WM_NULL (the hang check)
    {0x0003, 0x0003},  // WM_MOVE
    {0x0005, 0x0008},  // WM_SIZE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS
    {0x000A, 0x000B},  // WM_ENABLE, WM_SETREDRAW
    {0x000E, 0x0011},  // WM_GETTEXTLENGTH, WM_PAINT, WM_CLOSE, WM_QUERYENDSESSION
    {0x0013, 0x0016},  // WM_QUERYOPEN, WM_ERASEBKGND, WM_SYSCOLORCHANGE, WM_ENDSESSION
    {0x0018, 0x0018},  // WM_SHOWWINDOW
    {0x001C, 0x001C},  // WM_ACTIVATEAPP
    {0x001F, 0x0022},  // WM_CANCELMODE, WM_SETCURSOR, WM_MOUSEACTIVATE, WM_CHILDACTIVATE
    {0x007B, 0x007B},  // WM_CONTEXTMENU
    {0x007E, 0x0080},  // WM_DISPLAYCHANGE, WM_GETICON, WM_SETICON
    {0x0084, 0x0084},  // WM_NCHITTEST
    {0x0086, 0x0086},  // WM_NCACTIVATE
    {0x00A0, 0x00AD},  // the non-client mouse messages
    {0x0100, 0x0109},  // the key and character messages
    {0x0111, 0x0112},  // WM_COMMAND, WM_SYSCOMMAND (WM_TIMER's lParam is a callback: refused)
    {0x0114, 0x0115},  // WM_HSCROLL, WM_VSCROLL
    {0x0200, 0x020E},  // the mouse messages
    {0x0215, 0x0215},  // WM_CAPTURECHANGED
    {0x0231, 0x0232},  // WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE
    {0x02A1, 0x02A1},  // WM_MOUSEHOVER
    {0x02A3, 0x02A3},  // WM_MOUSELEAVE
    {0x0312, 0x0312},  // WM_HOTKEY
    {0x0319, 0x031A},  // WM_APPCOMMAND, WM_THEMECHANGED
};

bool IsPlainValues(UINT message) {
    const Range* end = std::end(kPlainValues);
    const Range* at = std::lower_bound(std::begin(kPlainValues), end, message,
                                       [](const Range& r, UINT m) { return r.last < m; });
    return at != end && at->first <= message;
}

}  // namespace

Crossing CrossingOf(UINT message, bool sent) {
    if (message >= WM_USER || IsPlainValues(message)) return Crossing::kAsIs;
    if (message == WM_COPYDATA || message == WM_SETTEXT || message == WM_GETTEXT)
        return sent ? Crossing::kCopied : Crossing::kRefused;
    return Crossing::kRefused;
}

}  // namespace win32
