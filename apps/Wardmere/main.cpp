// The program's entry: the process logger first, then MFC's run sequence over theApp
// (InitInstance, the main loop when it succeeds, ExitInstance's result as the exit code).
// Every process of the browser engine starts here too.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "Cindral/LoggerWin32.h"
#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "os/ProgramUsage.h"
#include "win32/Display.h"
#include "win32/MessageBox.h"
#include "xdesktop/WindowLayerSource.h"
#include "xdesktop/XDesktop.h"

namespace {

const char* AnswerName(int answer) {
    switch (answer) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDYES:
            return "Yes";
        case IDNO:
            return "No";
        case IDABORT:
            return "Abort";
        case IDRETRY:
            return "Retry";
        case IDIGNORE:
            return "Ignore";
        default:
            return "another button";
    }
}

// No person can press a button on this desktop: each box is answered with its default
// button. A person who started the station from a terminal still has to see why it stops,
// so each box also goes to standard error with the answer it got.
int AnswerAndEchoToTerminal(const win32::MessageBoxCall& call) {
    const int answer = win32::DefaultButtonAnswer(call.type);
    QX_LOG("MessageBox caption=\"%s\" text=\"%s\" type=0x%x answered %d", call.caption.c_str(),
           call.text.c_str(), call.type, answer);
    std::fprintf(stderr, "[%s] %s\n(answered: %s)\n", call.caption.c_str(), call.text.c_str(),
                 AnswerName(answer));
    std::fflush(stderr);
    return answer;
}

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

const char* const kUsage =
    "Usage: Wardmere [-user NAME] [-officialname ROBOT | -endpointnumber NUMBER]\n"
    "                [-plurisence host|guest] [-useragentinfo TEXT]\n"
    "The operator station of the product root $WARDMERE_ROOT (else ~/.local/share/wardmere).\n"
    "A second start hands over to the running station, which comes to the front.\n"
    "  -user NAME             the user to sign in\n"
    "  -officialname ROBOT    the robot to connect to once signed in\n"
    "  -endpointnumber N      the same by the robot's number\n"
    "  -plurisence ROLE       join the robot's session as host or guest\n"
    "  -useragentinfo TEXT    the peer's user-agent text\n"
    "  --help                 show this text\n"
    "./run.sh builds and starts it (with the sample environment when the root is not\n"
    "configured).\n";

// A question about the program's use is answered before anything else runs: before main, and
// before the program's static objects (which already make the product's folders and key) are
// made; the priority puts this ahead of every constructor of the program's own files. Output
// goes through C stdio, which the C library has set up before any constructor runs. The
// browser engine's own processes start from this program too, with its switches
// ("--type=..."): those are never a person's options.
__attribute__((constructor(101))) void AnswerUsageQuestionFirst(int argc, char** argv, char**) {
    if (argc < 1 || !argv) return;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& argument : arguments)
        if (argument.rfind("--type", 0) == 0) return;
    std::vector<os::ProgramOption> known;
    for (const std::string& name : CommandLineOptions::OptionNames()) known.push_back({name, true});
    std::ostringstream out, err;
    const auto answer = os::AnswerUsageQuestion("Wardmere", arguments, known, kUsage, out, err);
    if (!answer) return;
    std::fputs(out.str().c_str(), stdout);
    std::fputs(err.str().c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(*answer);  // nothing was made that an exit would have to end
}

}  // namespace

int main(int argc, char** argv) {
    LoggerWin32 logger("Wardmere");
    if (AfxGetApp() != &theApp) return -1;  // also keeps the global objects linked in
    if (isatty(STDERR_FILENO)) win32::SetMessageBoxPolicy(&AnswerAndEchoToTerminal);
    UseTheXServersDesktop();
    return AfxWinMain(argc, argv);
}
