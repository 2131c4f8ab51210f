// The URI-protocol proxy: started by the desktop with the registered command line for a link
// of the product's scheme; hands the link to the running station. Without a link it does
// nothing and exits with 0; with one, 0 when the station took it and 1 when it was refused (a
// link of another scheme) or no station answered within the wait (none running, or one too busy
// to read it in time, which may still run it later), so the desktop's opener reports a link that
// went nowhere it could see.

#include <cstdlib>
#include <string>
#include <vector>

#include "Brisolt/QxApps.h"
#include "Cindral/LoggerWin32.h"
#include "apps/Fenlow/ProxyLink.h"

int main(int argc, char** argv) {
    const std::string commandLine =
        CommandLineFromArguments(std::vector<std::string>(argv, argv + argc));
    if (!LinkFromCommandLine(commandLine)) return 0;
    // The desktop starts the proxy without the product's environment: an installed proxy
    // serves the product whose programs folder holds it.
    if (const char* root = std::getenv("WARDMERE_ROOT"); !root || !*root) {
        if (const auto own = RootOfProgramsFolder(QxApps::GetCurrentProcessExe(false, false)))
            ::setenv("WARDMERE_ROOT", own->c_str(), 1);
    }
    LoggerWin32 logger("Fenlow");
    QxApps::RegisterRunningProgram(QxApps::APP_FENLOW);
    return WinMain(commandLine);
}
