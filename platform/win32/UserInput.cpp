#include "win32/UserInput.h"

#include <atomic>

#include "win32/Clock.h"

namespace {
std::atomic<bool> g_known{false};
std::atomic<DWORD> g_lastInput{0};
}  // namespace

namespace win32 {
void NoteUserInputAt(DWORD tick) {
    g_lastInput = tick;
    g_known = true;
}
void NoteUserInput() {
    NoteUserInputAt(GetTickCount());
}
}  // namespace win32

BOOL GetLastInputInfo(PLASTINPUTINFO info) {
    if (!info || info->cbSize != sizeof(LASTINPUTINFO)) return FALSE;
    if (!g_known.exchange(true)) g_lastInput = GetTickCount();
    info->dwTime = g_lastInput;
    return TRUE;
}
