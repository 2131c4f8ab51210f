// The station as the end-to-end tests run it in its own process: the program's own run
// sequence, with the control line (StationControl.h) through which the test plays the page,
// the SIP registrar and the robot. The socket's path comes in WARDMERE_STATION_CONTROL.

#include <cstdlib>

#include "Cindral/LoggerWin32.h"
#include "apps/Wardmere/Shell/CloseSignals.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/support/StationControl.h"
#include "tests/support/StationControlServer.h"

int main(int argc, char** argv) {
    CloseSignals::BlockInMain();  // as the program's main
    LoggerWin32 logger("Wardmere");
    if (AfxGetApp() != &theApp) return -1;
    const char* socket = std::getenv(station_control::kSocketVariable);
    station_control::Server control;
    if (!socket || !control.Start(socket)) return 90;
    const int code = AfxWinMain(argc, argv);
    control.Stop();  // before the application object shuts the engine down
    return code;
}
