// A station that hangs: it holds the instance mutex and has the main window, but its UI
// thread never handles a message again. Prints "ready" on standard output once set up.
// With the argument "starting" it plays a station still starting instead: it holds the mutex
// and prints "locked", makes its main window only once a line arrives on standard input, prints
// "ready" and then handles its messages as a running station does.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Anvelle/NamedMutex.h"
#include "win32/MessageLoop.h"
#include "win32/Window.h"

int main(int argc, char** argv) {
    const bool starting = argc > 1 && std::strcmp(argv[1], "starting") == 0;
    NamedMutex mutex("Quellin_Wardmere_Mutex", false, false);
    if (!mutex.Take(0)) return 2;
    if (starting) {
        std::printf("locked\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) return 4;
    }
    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = DefWindowProcA;
    frameClass.lpszClassName = "WardmereMainFrame";
    RegisterClassA(&frameClass);
    if (!CreateWindowA("WardmereMainFrame", "Wardmere", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                       nullptr, nullptr, nullptr, nullptr))
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    if (starting) return win32::RunMessageLoop();
    for (;;) pause();  // hung: nothing is ever pumped
}
