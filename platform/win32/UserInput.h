#pragma once
// The time of the user's last input, for idle checks. Nothing reads a keyboard or mouse here:
// the station (or a test) reports input with win32::NoteUserInput; before any report the
// last input is the tick at which the process first asked.

#include "win32/Types.h"

struct LASTINPUTINFO {
    UINT cbSize = sizeof(LASTINPUTINFO);
    DWORD dwTime = 0;  // GetTickCount() of the last input
};
using PLASTINPUTINFO = LASTINPUTINFO*;

BOOL GetLastInputInfo(PLASTINPUTINFO info);

namespace win32 {
// Records input now (GetTickCount()), or at `tick` when given.
void NoteUserInput();
void NoteUserInputAt(DWORD tick);
}  // namespace win32
