#pragma once
// AfxRegisterWndClass: a window class for CWnd-derived windows with the given class style,
// cursor, brush and icon, registered once per distinct combination; the name is generated.
// AfxRegisterNamedWndClass registers a class of a fixed name (other programs find a
// window by its class), routed to the framework's procedure like every CWnd window.

#include "win32/Types.h"

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// The generated class name (valid for the life of the process).
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                HBRUSH background = nullptr, HICON icon = nullptr);
// True when the class exists afterwards (registered now or before).
bool AfxRegisterNamedWndClass(const char* className);

// The standard arrow cursor and the system colour brushes, as handles for the calls above.
constexpr int COLOR_WINDOW = 5;
HCURSOR AfxLoadStandardArrowCursor();
HBRUSH AfxSysColorBrush(int colorIndexPlusOne);
