// The close-all tool: asks every running program of the product to close and waits for them;
// when one does not close, shows "Close Failed" with the names and exits with -1.

#include <iostream>
#include <string>
#include <vector>

#include "Brisolt/QxApps.h"
#include "Cindral/LoggerWin32.h"
#include "os/ProgramUsage.h"
#include "win32/MessageBox.h"

namespace {

const char* const kUsage =
    "Usage: Ashcombe\n"
    "Asks every running program of the product (the station among them) to close and waits up\n"
    "to 10 seconds for them. Exit code 0 when all closed; 255 (with a \"Close Failed\" message\n"
    "naming the programs) when one did not. The product root is $WARDMERE_ROOT, else\n"
    "~/.local/share/wardmere.\n"
    "  --help  show this text\n";

int WinMain() {
    std::string errorText;
    if (QxApps::Shutdown(errorText, true)) return 0;
    MessageBoxA(nullptr, errorText.c_str(), "Close Failed", MB_OK);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answer =
            os::AnswerUsageQuestion("Ashcombe", std::vector<std::string>(argv + 1, argv + argc), {},
                                    kUsage, std::cout, std::cerr))
        return *answer;
    LoggerWin32 logger("Ashcombe");  // also records the message box of a failure
    QxApps::RegisterRunningProgram(QxApps::APP_ASHCOMBE);
    return WinMain();
}
