// The program's entry: the process logger first, then MFC's run sequence over theApp
// (InitInstance, the main loop when it succeeds, ExitInstance's result as the exit code).
// Every process of the browser engine starts here too.

#include "Cindral/LoggerWin32.h"
#include "apps/Wardmere/WardmereApp.h"

int main(int argc, char** argv) {
    LoggerWin32 logger("Wardmere");
    if (AfxGetApp() != &theApp) return -1;  // also keeps the global objects linked in
    return AfxWinMain(argc, argv);
}
