#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include "tests/support/Deadline.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kOpenbox = "/usr/bin/openbox";

// Whether a window manager runs on the display and manages the windows mapped from now on: a
// window of the test's own is taken into a frame. One mapped while the manager is still
// starting (its check window named on the root already) may be left alone for good, so it is
// mapped again until it is taken.
bool WindowManagerManages(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const bool managed = testing_support::WaitUntil(
        [&] {
            XMapWindow(display, probe);
            XSync(display, False);
            Window up = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            const bool framed =
                XQueryTree(display, probe, &up, &parent, &children, &count) && parent != root;
            if (children) XFree(children);
            return framed;
        },
        std::chrono::seconds(20), testing_support::Sleep, std::chrono::milliseconds(50));
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return managed;
}

// Reads the display number Xvfb writes on its -displayfd once it accepts connections; empty
// when it exits or says nothing within the bound.
std::string ReadDisplayNumber(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return {};
        text.append(buffer, static_cast<size_t>(n));
    }
    text.resize(text.find('\n'));
    return text;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
    if (::access(kXvfb, X_OK) != 0) {
        m_problem = "Xvfb is not installed";
        return;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_problem = "no pipe for Xvfb";
        return;
    }
    // Everything the child needs is made before fork.
    const std::string fdText = std::to_string(pipeFds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {kXvfb,          "-displayfd", fdText.c_str(), "-screen",  "0",
                          screen.c_str(), "-nolisten",  "tcp",          "-noreset", nullptr};
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::fcntl(pipeFds[1], F_SETFD, 0);  // the one descriptor Xvfb inherits
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        ::execv(kXvfb, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (devNull >= 0) ::close(devNull);
    if (m_pid < 0) {
        ::close(pipeFds[0]);
        m_problem = "could not start Xvfb";
        return;
    }
    const std::string number = ReadDisplayNumber(pipeFds[0]);
    ::close(pipeFds[0]);
    if (number.empty()) {
        m_problem = "Xvfb did not report a display";
        return;
    }
    m_name = ":" + number;
}

bool VirtualDisplay::StartWindowManager() {
    if (!Available()) return false;
    if (::access(kOpenbox, X_OK) != 0) {
        m_problem = "openbox is not installed";
        return false;
    }
    const std::string display = "DISPLAY=" + m_name;
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    m_windowManager = ::fork();
    if (m_windowManager == 0) {
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        ::putenv(const_cast<char*>(display.c_str()));
        const char* argv[] = {kOpenbox, "--sm-disable", nullptr};
        ::execv(kOpenbox, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    if (devNull >= 0) ::close(devNull);
    if (WindowManagerManages(m_name)) return true;
    m_problem = "openbox did not take the screen";
    return false;
}

namespace {
// Asks the program to end; one still busy after a while (a window manager working through a
// backlog of windows another client made) is killed.
void End(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
}  // namespace

VirtualDisplay::~VirtualDisplay() {
    if (m_windowManager > 0) End(m_windowManager);
    if (m_pid > 0) End(m_pid);
}
