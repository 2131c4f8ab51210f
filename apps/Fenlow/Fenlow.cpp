// The URI-protocol proxy: started by the desktop with the registered command line for a link
// of the product's scheme; hands the link to the running station. Exit code 0 when the station
// took it, 1 when not (no station running, a link of another scheme), 2 without a link.

#include <iostream>
#include <string>
#include <vector>

#include "Brisolt/QxApps.h"
#include "Cindral/LoggerWin32.h"
#include "apps/Fenlow/ProxyLink.h"
#include "os/ProgramUsage.h"

namespace {

const char* const kUsage =
    "Usage: Fenlow <link>\n"
    "Hands a link of the product's URI protocol (wardmere:, for example\n"
    "\"wardmere://vixa/app/startSession?serial_number=SN-1\") to the running station of the\n"
    "product root ($WARDMERE_ROOT, else ~/.local/share/wardmere), which comes to the front.\n"
    "The desktop starts it for such links once Tarnwick has registered the protocol.\n"
    "Exit code 0 when the station took the link, 1 when not, 2 without a link.\n"
    "  --help  show this text\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto answer =
            os::AnswerUsageQuestion("Fenlow", arguments, {}, kUsage, std::cout, std::cerr))
        return *answer;
    if (arguments.empty()) {
        std::cerr << "Fenlow: no link given\n" << kUsage;
        return kFenlowUsageError;
    }
    LoggerWin32 logger("Fenlow");
    QxApps::RegisterRunningProgram(QxApps::APP_FENLOW);
    return WinMain(CommandLineFromArguments(std::vector<std::string>(argv, argv + argc)));
}
