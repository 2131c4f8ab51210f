#include "chromium/AppWindow.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace chromium_engine {

std::vector<std::string> AppWindowArguments(const std::string& profile, const std::string& url) {
    return {"--user-data-dir=" + profile, "--app=" + url, std::string("--class=") + kWindowClass,
            "--no-first-run", "--no-default-browser-check"};
}

std::string AppWindowAddress(int number) {
    // Titled as the product until the station's page replaces it.
    return std::string("data:text/html,%3Ctitle%3E") + kWindowClass +
           "%3C/title%3E%3C!--station-window-" + std::to_string(number) + "--%3E";
}

bool RunHandOver(const std::string& binary, const std::vector<std::string>& args,
                 const std::string& logPath, std::chrono::milliseconds bound) {
    std::vector<std::string> argvText{binary};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int logFd =
        ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (nullFd >= 0) ::dup2(nullFd, 0);
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        ::close_range(3, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (logFd >= 0) ::close(logFd);
    if (nullFd >= 0) ::close(nullFd);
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
