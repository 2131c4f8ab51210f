// The close-all tool: asks every running program of the product to close and waits for them;
// when one does not close, shows "Close Failed" with the names and exits with -1. Its command
// line is ignored.

#include <string>

#include "Brisolt/QxApps.h"
#include "Cindral/LoggerWin32.h"
#include "win32/MessageBox.h"

namespace {

int WinMain() {
    std::string errorText;
    if (QxApps::Shutdown(errorText, true)) return 0;
    MessageBoxA(nullptr, errorText.c_str(), "Close Failed", MB_OK);
    return -1;
}

}  // namespace

int main() {
    LoggerWin32 logger("Ashcombe");  // also records the message box of a failure
    // Started from a terminal, the person sees the box there too, as the station's boxes.
    win32::EchoMessageBoxesToTerminal();
    QxApps::RegisterRunningProgram(QxApps::APP_ASHCOMBE);
    return WinMain();
}
