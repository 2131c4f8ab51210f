#pragma once
// The keyboard's key states as GetAsyncKeyState reports them. Nothing reads a keyboard here:
// the state is a table that the station's input layer (or a test) sets. A key that is down
// reads 0x8000; a key pressed since the previous query also has bit 0 set, as on Windows.

#include "win32/Types.h"

SHORT GetAsyncKeyState(int virtualKey);

namespace win32 {
void SetKeyDown(int virtualKey, bool down);
void ReleaseAllKeys();
}  // namespace win32
