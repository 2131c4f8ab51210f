/*
 * Keeps two flags per virtual key under one mutex: whether it is down, and whether it went down
 * since its last query. SetKeyDown writes them and GetAsyncKeyState combines them into the state
 * bits.
 */
#include "win32/KeyState.h"

#include <array>
#include <mutex>

namespace {
struct KeyTable {
    std::mutex mutex;  // guards both arrays; any thread
    std::array<bool, 256> down{};
    std::array<bool, 256> pressedSinceQuery{};
};
KeyTable& Keys() {
    static KeyTable table;
    return table;
}
bool Valid(int key) {
    return key >= 0 && key < 256;
}
}  // namespace

SHORT GetAsyncKeyState(int virtualKey) {
    if (!Valid(virtualKey)) return 0;
    std::lock_guard lock(Keys().mutex);
    SHORT state = Keys().down[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
    if (Keys().pressedSinceQuery[virtualKey]) state |= 1;
    // Reading consumes the press, so a second query of a held key gives 0x8000 without bit 0.
    Keys().pressedSinceQuery[virtualKey] = false;
    return state;
}

namespace win32 {
void SetKeyDown(int virtualKey, bool down) {
    if (!Valid(virtualKey)) return;
    std::lock_guard lock(Keys().mutex);
    // Only a change from up to down counts as a press, so repeats while held add nothing.
    if (down && !Keys().down[virtualKey]) Keys().pressedSinceQuery[virtualKey] = true;
    Keys().down[virtualKey] = down;
}

void ReleaseAllKeys() {
    std::lock_guard lock(Keys().mutex);
    Keys().down.fill(false);
    Keys().pressedSinceQuery.fill(false);
}
}  // namespace win32
