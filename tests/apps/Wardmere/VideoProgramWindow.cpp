// Plays the video program (or, with another window class, a program that is not it) in its
// own process: makes a top-level window of the given class and sends the station's main
// window what the commands say, printing one line per command with the station's answer.
// Usage: VideoProgramWindow <window class> <command>...
//   copydata:<id>:<text>         WM_COPYDATA with the buffer message, sent from our window
//   forge-copydata:<id>:<text>   the same, naming the video program's window as the sender
//   post:<message>:<wparam>:<lparam>
//   hold                         keeps the window until it is closed (WM_CLOSE)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Brisolt/QxApps.h"
#include "Jandrel/Jandrel.h"
#include "win32/MessageLoop.h"
#include "win32/Window.h"

namespace {

LRESULT PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);  // closed: "hold" is over
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// "a:b:rest" -> the part before the n-th colon and what follows it.
std::string Field(const std::string& text, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = text.find(':', start) + 1;
    const size_t end = index < 2 ? text.find(':', start) : std::string::npos;
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    win32::EnsureMessageQueue();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = argv[1];
    RegisterClassA(&wc);
    HWND own = CreateWindowExA(0, argv[1], "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND station = QxApps::FindWindowA(QxApps::APP_WARDMERE, false);
    if (!own || !station) return 3;
    for (int i = 2; i < argc; ++i) {
        const std::string command = argv[i];
        const std::string kind = Field(command, 0);
        LRESULT answer = 0;
        if (kind == "copydata" || kind == "forge-copydata") {
            HWND sender = kind == "copydata" ? own : QxApps::FindWindowA(QxApps::APP_VIDEO, false);
            const std::string text = command.substr(command.find(':', kind.size() + 1) + 1);
            COPYDATASTRUCT data =
                Jandrel::MakeBufferMessage(std::atoi(Field(command, 1).c_str()), text);
            answer = SendMessageA(station, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                  reinterpret_cast<LPARAM>(&data));
        } else if (kind == "post") {
            const size_t a = command.find(':'), b = command.find(':', a + 1),
                         c = command.find(':', b + 1);
            answer = PostMessageA(station, std::stoul(command.substr(a + 1, b - a - 1), nullptr, 0),
                                  std::stoll(command.substr(b + 1, c - b - 1), nullptr, 0),
                                  std::stoll(command.substr(c + 1), nullptr, 0));
        } else if (kind == "hold") {
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        } else {
            return 2;
        }
        std::printf("%s -> %lld\n", command.c_str(), static_cast<long long>(answer));
        std::fflush(stdout);
    }
    if (IsWindow(own)) DestroyWindow(own);
    return 0;
}
