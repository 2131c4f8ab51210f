#include "chromium/AppWindow.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chromium/ChildLaunch.h"

namespace chromium_engine {

std::vector<std::string> AppWindowArguments(const std::string& profile, const std::string& url) {
    return {"--user-data-dir=" + profile, "--app=" + url, std::string("--class=") + kWindowClass,
            "--no-first-run", "--no-default-browser-check"};
}

std::unique_ptr<xdesktop::ClassIcon> KeepProductIcon() {
    return std::make_unique<xdesktop::ClassIcon>(kWindowClass,
                                                 xdesktop::IconFromPng(ProductIconPng()));
}

std::string AppWindowAddress(int number) {
    // Titled as the product until the station's page replaces it.
    return std::string("data:text/html,%3Ctitle%3E") + kWindowClass + "%3C/title%3E%3C!--" +
           kAppWindowMark + std::to_string(number) + "--%3E";
}

std::string AppWindowMarker(int number) {
    return kAppWindowMark + std::to_string(number) + "-";
}

bool RunHandOver(const std::string& binary, const std::vector<std::string>& args,
                 const std::string& logPath, std::chrono::milliseconds bound) {
    ChildLaunch launch(binary, args, logPath);
    const pid_t pid = ::fork();
    if (pid == 0) {
        launch.SetStandardStreams();
        launch.Exec(3);
    }
    if (pid < 0) return false;
    // Woken when it ends; one that hangs is ended at the bound.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{fd, POLLIN, 0};
    if (fd < 0 || ::poll(&ended, 1, static_cast<int>(bound.count())) != 1) ::kill(pid, SIGKILL);
    if (fd >= 0) ::close(fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace chromium_engine
