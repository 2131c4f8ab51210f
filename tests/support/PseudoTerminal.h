#pragma once
// A terminal as a person has one, for the tests of what its keys and its closing do to what runs
// in it: a pseudo-terminal whose session leader is an interactive bash (the terminal's shell,
// with job control: a command line typed into it runs as the terminal's foreground process
// group). What the terminal shows is kept. Closing it closes the master side, as a terminal
// window that goes does: the kernel hangs the terminal up, the shell gets SIGHUP and passes it
// to its jobs.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PseudoTerminal {
public:
    // Starts the shell with exactly these environment entries ("NAME=value").
    explicit PseudoTerminal(const std::vector<std::string>& environment) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
            ::ptsname_r(m_master, name, sizeof name) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        // Everything the child needs is made before fork: only async-signal-safe calls follow.
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("--norc"),
                        const_cast<char*>("--noprofile"), const_cast<char*>("-i"), nullptr};
        m_shell = ::fork();
        if (m_shell == 0) {
            ::setsid();
            const int slave = ::open(name, O_RDWR);  // the session's controlling terminal
            if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
            for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
            ::close_range(3, ~0U, 0);
            for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGQUIT})
                ::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve("/bin/bash", argv, envp.data());
            ::_exit(127);
        }
        if (m_shell > 0) m_reader = std::thread([this] { Read(); });
    }
    ~PseudoTerminal() {
        Close();
        if (m_shell > 0) {
            // The shell ends on the hang-up; one that does not is killed at the bound.
            const int ended = static_cast<int>(::syscall(SYS_pidfd_open, m_shell, 0));
            pollfd watch{ended, POLLIN, 0};
            if (ended < 0 || ::poll(&watch, 1, 10000) != 1) ::kill(m_shell, SIGKILL);
            if (ended >= 0) ::close(ended);
            ::waitpid(m_shell, nullptr, 0);
        }
        for (const int fd : m_wake)
            if (fd >= 0) ::close(fd);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Started() const { return m_reader.joinable(); }
    // As typed at the keyboard ("\x03" is Ctrl+C).
    bool Type(const std::string& keys) {
        return m_master >= 0 &&
               ::write(m_master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }
    std::string Shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    // Waits (bounded) until the terminal has shown the text; woken by each output.
    bool WaitFor(const std::string& text, std::chrono::milliseconds bound) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] {
            return m_shown.find(text) != std::string::npos || m_ended;
        }) && m_shown.find(text) != std::string::npos;
    }
    // The process group that the terminal's keys signal (0 when unknown).
    pid_t ForegroundGroup() const {
        pid_t group = 0;
        return m_master >= 0 && ::ioctl(m_master, TIOCGPGRP, &group) == 0 ? group : 0;
    }
    // The window goes: the master side closes, which hangs the terminal up.
    void Close() {
        if (m_reader.joinable()) {
            (void)!::write(m_wake[1], "x", 1);
            m_reader.join();
        }
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

private:
    void Read() {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if (fds[1].revents) break;
            if (!fds[0].revents) continue;
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard lock(m_mutex);
            if (n <= 0) {  // every process of the terminal has let it go
                m_ended = true;
                m_changed.notify_all();
                break;
            }
            m_shown.append(buffer, static_cast<size_t>(n));
            m_changed.notify_all();
        }
    }

    int m_master = -1;
    int m_wake[2] = {-1, -1};
    pid_t m_shell = -1;
    mutable std::mutex m_mutex;  // guards the two below; the reader and the test
    std::condition_variable m_changed;
    std::string m_shown;
    bool m_ended = false;
    std::thread m_reader;  // last: starts after the members above exist
};
