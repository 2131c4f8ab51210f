#include "os/SignalWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace os {

namespace {

// The write end of the running watcher's pipe (-1: none). A lock-free atomic is safe to read in
// a handler.
std::atomic<int> g_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr unsigned char kStop = 0;  // no signal has the number 0

void OnSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = g_pipe.load();
    // Non-blocking: a handler never waits; a full pipe already holds a request to end.
    if (fd >= 0) (void)!::write(fd, &number, 1);
    errno = saved;
}

bool IsIgnored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

void BlockSignals(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool SpawnUnblocked(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigemptyset(&none);
    short flags = 0;
    return posix_spawnattr_getflags(&attributes, &flags) == 0 &&
           posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
           posix_spawnattr_setflags(&attributes, flags | POSIX_SPAWN_SETSIGMASK) == 0;
}

SignalWatcher::SignalWatcher(std::initializer_list<int> signals, Callback onSignal) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
        m_problem = std::string("no pipe for the signals: ") + std::strerror(errno);
        return;
    }
    int none = -1;
    if (!g_pipe.compare_exchange_strong(none, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        m_problem = "another signal watcher runs in this process";
        return;
    }
    m_read = fds[0];
    m_write = fds[1];
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : signals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || IsIgnored(previous)) continue;
        struct sigaction handler {};
        handler.sa_handler = OnSignal;
        sigfillset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        if (::sigaction(signal, &handler, &previous) != 0) continue;
        m_previous.emplace_back(signal, previous);
        m_watched.push_back(signal);
        sigaddset(&watched, signal);
    }
    m_pending = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_pending < 0) m_problem = std::string("no signalfd: ") + std::strerror(errno);
    m_thread =
        std::thread([this, onSignal = std::move(onSignal), watched] { Run(onSignal, watched); });
}

void SignalWatcher::Run(Callback onSignal, sigset_t watched) {
    // The thread inherits its maker's mask: block the signals here whatever that was, so they
    // wait as pending for the signalfd instead of interrupting this thread's wait.
    ::pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    for (;;) {
        pollfd ready[] = {{m_read, POLLIN, 0}, {m_pending, POLLIN, 0}};
        if (::poll(ready, m_pending >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready[1].revents & POLLIN) {
            signalfd_siginfo info{};
            while (::read(m_pending, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                onSignal(static_cast<int>(info.ssi_signo));
        }
        if (ready[0].revents & (POLLIN | POLLHUP)) {
            unsigned char number = kStop;
            const ssize_t got = ::read(m_read, &number, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got != 1 || number == kStop) break;
            onSignal(number);  // taken by a thread that had it unblocked
        }
    }
}

SignalWatcher::~SignalWatcher() {
    if (m_thread.joinable()) {
        // The pipe is never full for long: the thread empties it.
        pollfd room{m_write, POLLOUT, 0};
        while (::write(m_write, &kStop, 1) != 1 && (errno == EAGAIN || errno == EINTR))
            ::poll(&room, 1, -1);
        m_thread.join();
    }
    for (const auto& [signal, previous] : m_previous) ::sigaction(signal, &previous, nullptr);
    if (m_pending >= 0) ::close(m_pending);
    if (m_write >= 0) {
        g_pipe.store(-1);
        ::close(m_write);
        ::close(m_read);
    }
}

}  // namespace os
