#include "win32/UserInput.h"

#include <atomic>

#include "Anvelle/Logger.h"
#include "win32/Clock.h"

namespace {
std::atomic<bool> g_known{false};
std::atomic<DWORD> g_lastInput{0};
// A gap this long is a person coming back to the station: worth a line in the log.
constexpr DWORD kIdleWorthLoggingMs = 60000;
}  // namespace

namespace win32 {
void NoteUserInputAt(DWORD tick) {
    const DWORD before = g_lastInput.exchange(tick);
    const bool first = !g_known.exchange(true);
    if (first)
        QX_LOG("%s", "The person's first input since the station started.");
    else if (tick - before >= kIdleWorthLoggingMs && tick - before < 0x80000000u)
        QX_LOG("The person's input again after %u s without any.", (tick - before) / 1000);
}
void NoteUserInput() {
    NoteUserInputAt(GetTickCount());
}
}  // namespace win32

BOOL GetLastInputInfo(PLASTINPUTINFO info) {
    if (!info || info->cbSize != sizeof(LASTINPUTINFO)) return FALSE;
    info->dwTime = g_known ? g_lastInput.load() : 0;
    return TRUE;
}
