// A station that hangs: it holds the instance mutex and has the main window, but its UI
// thread never handles a message again. Prints "ready" on standard output once set up.

#include <unistd.h>

#include <cstdio>

#include "Anvelle/NamedMutex.h"
#include "win32/Window.h"

int main() {
    NamedMutex mutex("Quellin_Wardmere_Mutex", false, false);
    if (!mutex.Take(0)) return 2;
    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = DefWindowProcA;
    frameClass.lpszClassName = "WardmereMainFrame";
    RegisterClassA(&frameClass);
    if (!CreateWindowA("WardmereMainFrame", "Wardmere", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                       nullptr, nullptr, nullptr, nullptr))
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();  // hung: nothing is ever pumped
}
