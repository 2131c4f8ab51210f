#pragma once
// The time of the person's last input, for idle checks. Nothing reads a keyboard or mouse here:
// the station's input layers (the X server's input in the station's windows, the trusted input
// events of the station's own documents) or a test report it with win32::NoteUserInput. Before
// any report there has been no input since the clock began: dwTime is 0, never the time of a
// query (a query is no input).

#include "win32/Types.h"

struct LASTINPUTINFO {
    UINT cbSize = sizeof(LASTINPUTINFO);
    DWORD dwTime = 0;  // GetTickCount() of the last input
};
using PLASTINPUTINFO = LASTINPUTINFO*;

BOOL GetLastInputInfo(PLASTINPUTINFO info);

namespace win32 {
// Records input now (GetTickCount()), or at `tick` when given. Any thread. Input after a minute or
// more without any is logged (once per idle stretch, never once per event).
void NoteUserInput();
void NoteUserInputAt(DWORD tick);
}  // namespace win32
