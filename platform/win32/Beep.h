#pragma once
// The system's notification sounds. The station has no sound device of its own here: each
// sound is recorded, and tests read what the user would have heard.

#include <vector>

#include "win32/Types.h"

// type: MB_OK (0), MB_ICONHAND (0x10), MB_ICONQUESTION (0x20), MB_ICONEXCLAMATION (0x30),
// MB_ICONASTERISK (0x40) or 0xFFFFFFFF (simple beep); any other value fails
// (ERROR_INVALID_PARAMETER) and sounds nothing.
BOOL MessageBeep(UINT type);

namespace win32 {
// Sounds made so far, oldest first (test-control surface).
std::vector<UINT> BeepsSounded();
void ClearBeeps();
}  // namespace win32
