#pragma once
// Windows of programs outside the product, on the desktop's display server when the station
// runs on one. A source (the program connects one; none by default, so the simulated desktop
// of the tests stays as it is) answers for them, and an HWND stands for each: its high half is
// 0 (no process id, so it is never one of the product's own handles, which carry theirs) and
// its low half is the server's window id.
//
// EnumWindows lists them after the product's windows, except the windows of this process and
// of the processes it started (the station's own, which it already knows as its own windows);
// IsWindow, GetWindowTextA, GetWindowTextLengthA, GetClassNameA, GetWindowRect,
// GetClientRect, IsWindowVisible, IsIconic, IsZoomed, GetWindow(GW_OWNER),
// GetWindowLongPtrA(GWL_STYLE / GWL_EXSTYLE) and GetWindowThreadProcessId answer from the
// source; SetForegroundWindow, BringWindowToTop and ShowWindow with a showing command bring the
// window forward; any other command fails with ERROR_NOT_SUPPORTED. The station neither moves,
// hides nor sends messages to such a window. A window those calls cannot describe leaves
// ERROR_INVALID_WINDOW_HANDLE as the last error when it is gone, and ERROR_TIMEOUT when the
// source could not tell (its server did not answer in time): a caller that follows a window
// asks again later instead of taking it for gone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/Types.h"

namespace win32 {

struct OutsideWindowInfo {
    // What a caller needs beside existence and visibility; a source may leave the rest unread.
    enum Fact : unsigned {
        Rect = 1u << 0,
        Title = 1u << 1,
        Class = 1u << 2,
        State = 1u << 3,  // iconic, zoomed, topmost
        Owner = 1u << 4,
        Process = 1u << 5,
    };
    std::uint32_t id = 0;
    std::string title;  // UTF-8
    std::string className;
    RECT rect{};  // screen coordinates, frame included
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool topmost = false;
    std::uint32_t ownerId = 0;  // the window it is a dialog of; 0 when none
    DWORD processId = 0;        // 0 when unknown
};

class OutsideWindowSource {
public:
    virtual ~OutsideWindowSource() = default;
    // The desktop's top-level client windows.
    virtual std::vector<std::uint32_t> List() = 0;
    // Nothing when the window is gone, or (with ERROR_TIMEOUT as the last error) when the
    // source could not tell.
    virtual std::optional<OutsideWindowInfo> Describe(std::uint32_t id, unsigned facts) = 0;
    // Brings the window to the front (restoring it when minimised); false when it is gone.
    virtual bool Activate(std::uint32_t id) = 0;
};

// Replaces the source; null takes it away.
void SetOutsideWindowSource(std::shared_ptr<OutsideWindowSource> source);

// True for a handle of an outside window while a source is connected.
bool IsOutsideHandle(HWND hwnd);
HWND OutsideHandle(std::uint32_t id);
// The window's facts, or nothing when the handle is not an outside window or it is gone
// (ERROR_INVALID_WINDOW_HANDLE), or when the source could not tell (ERROR_TIMEOUT).
std::optional<OutsideWindowInfo> DescribeOutsideWindow(HWND hwnd, unsigned facts = 0);
bool ActivateOutsideWindow(HWND hwnd);
// What EnumWindows adds: the source's windows but the station's own, in the source's order.
std::vector<HWND> OutsideTopLevelWindows();

}  // namespace win32
