// Registers the product's URI protocol; "-u" only removes the registration.

#include <iostream>
#include <string>
#include <vector>

#include "Brisolt/QxApps.h"
#include "apps/Tarnwick/CustomProtocolRegistration.h"
#include "os/ProgramUsage.h"

namespace {

const char* const kUsage =
    "Usage: Tarnwick [-u]\n"
    "Registers the product's URI protocol (wardmere:) for the current user: links of the scheme\n"
    "start Fenlow from <product root>/programs, which hands them to the running station. The\n"
    "desktop entry goes to $XDG_DATA_HOME/applications (else ~/.local/share/applications) and is\n"
    "made the scheme's default in $XDG_CONFIG_HOME/mimeapps.list (else ~/.config); the product\n"
    "root is $WARDMERE_ROOT, else ~/.local/share/wardmere.\n"
    "  -u      only remove the registration\n"
    "  --help  show this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (const auto answer =
            os::AnswerUsageQuestion("Tarnwick", std::vector<std::string>(argv + 1, argv + argc),
                                    {{"u"}}, kUsage, std::cout, std::cerr))
        return *answer;
    QxApps::RegisterRunningProgram(QxApps::APP_TARNWICK);  // a close-all waits for it
    return RunTarnwick(std::vector<std::string>(argv, argv + argc), std::cout);
}
