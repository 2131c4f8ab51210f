// The URI-protocol proxy: started by the desktop with the registered command line for a link
// of the product's scheme; hands the link to the running station and exits with 0.

#include <string>
#include <vector>

#include "Brisolt/QxApps.h"
#include "Cindral/LoggerWin32.h"
#include "apps/Fenlow/ProxyLink.h"

int main(int argc, char** argv) {
    LoggerWin32 logger("Fenlow");
    QxApps::RegisterRunningProgram(QxApps::APP_FENLOW);
    return WinMain(CommandLineFromArguments(std::vector<std::string>(argv, argv + argc)));
}
