#pragma once
// A station still starting, in a process of its own (the hung-station helper's "starting" mode):
// it takes the instance lock at once and makes its main window, which then answers as a running
// station's does, only when told to go on. Killed when the object goes. Its pipes close on exec,
// so a station a test starts meanwhile does not hold them.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class StartingStation {
public:
    StartingStation() {
        int toHelper[2], fromHelper[2];
        if (pipe2(toHelper, O_CLOEXEC) != 0) return;
        if (pipe2(fromHelper, O_CLOEXEC) != 0) {
            close(toHelper[0]);
            close(toHelper[1]);
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(toHelper[0], STDIN_FILENO);
            dup2(fromHelper[1], STDOUT_FILENO);
            execl(HUNG_STATION_EXE, HUNG_STATION_EXE, "starting", nullptr);
            _exit(127);
        }
        close(toHelper[0]);
        close(fromHelper[1]);
        m_toHelper = toHelper[1];
        m_fromHelper = fromHelper[0];
        m_locked = ReadUntil("locked\n");
    }
    ~StartingStation() {
        if (m_toHelper >= 0) close(m_toHelper);
        if (m_fromHelper >= 0) close(m_fromHelper);
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    StartingStation(const StartingStation&) = delete;
    StartingStation& operator=(const StartingStation&) = delete;

    // It holds the instance lock and has no window yet.
    bool Locked() const { return m_locked; }
    // Lets its window come up; true once the window is there.
    bool Go() {
        if (!m_locked || write(m_toHelper, "go\n", 3) != 3) return false;
        return ReadUntil("locked\nready\n");
    }

private:
    // Reads what the helper says until it has said `expected` (or stops saying anything).
    bool ReadUntil(const std::string& expected) {
        char chunk[32];
        for (ssize_t n;
             m_said.size() < expected.size() && (n = read(m_fromHelper, chunk, sizeof chunk)) > 0;)
            m_said.append(chunk, static_cast<size_t>(n));
        return m_said == expected;
    }

    pid_t m_pid = -1;
    int m_toHelper = -1;
    int m_fromHelper = -1;
    std::string m_said;
    bool m_locked = false;
};
