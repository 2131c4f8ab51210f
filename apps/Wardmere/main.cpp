// The program's entry: the signals that close it held for their watcher (CloseSignals), the
// process logger, then MFC's run sequence over theApp (InitInstance, the main loop when it
// succeeds, ExitInstance's result as the exit code).
// Every process of the browser engine starts here too. The command line is the application's
// to read (CommandLineOptions): options it does not know and stray words are ignored, so a
// stored shortcut with an option of another version still starts the station; an ambiguous
// abbreviation or a repeated option voids the whole line.

#include <cstdlib>
#include <vector>

#include "Cindral/LoggerWin32.h"
#include "apps/Wardmere/Shell/CloseSignals.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "win32/Display.h"
#include "win32/MessageBox.h"
#include "xdesktop/WindowLayerSource.h"
#include "xdesktop/XDesktop.h"

namespace {

// On an X desktop the monitors are the X server's screens and the other programs' windows are
// its clients' windows, unless $WARDMERE_DISPLAYS sets a simulated desktop (the screen-share
// lists of displays and windows and the frames around what is shared use them).
void UseTheXServersDesktop() {
    if (const char* set = std::getenv("WARDMERE_DISPLAYS"); set && *set) return;
    const auto screens = xdesktop::Screens();
    if (!screens || screens->empty()) return;
    std::vector<win32::DisplayConfig> displays;
    for (const xdesktop::Monitor& screen : *screens) {
        win32::DisplayConfig display;
        display.x = screen.x;
        display.y = screen.y;
        display.width = static_cast<DWORD>(screen.width);
        display.height = static_cast<DWORD>(screen.height);
        displays.push_back(display);
    }
    displays.front().stateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
    win32::SetDisplays(displays);
    xdesktop::ConnectClientWindowsToWindowLayer();
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread is made, so that every one inherits the block (CloseSignals.h).
    CloseSignals::BlockInMain();
    LoggerWin32 logger("Wardmere");
    if (AfxGetApp() != &theApp) return -1;  // also keeps the global objects linked in
    win32::EchoMessageBoxesToTerminal();
    UseTheXServersDesktop();
    return AfxWinMain(argc, argv);
}
