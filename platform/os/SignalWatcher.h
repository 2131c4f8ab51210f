#pragma once
// A process's requests to end (a closed terminal's SIGHUP, Ctrl+C's SIGINT, SIGTERM) handed to a
// callback on a thread of its own, where any work may be done.
//
// A program blocks the signals in main before it makes any thread (BlockSignals), so every
// thread inherits the block: a signal then stays pending for the process, and the watcher's
// thread reads it from a signalfd; a poll or sleep elsewhere never sees EINTR. The watcher's own
// thread keeps them blocked too, so no runtime that defers handlers until its next call (a
// sanitizer's does) can hold a signal back while the thread waits. A handler is installed as
// well, for a thread that has the signals unblocked (one made before main): it writes the
// signal's number into a pipe the watcher also reads, which is async-signal-safe, and a read or
// write it interrupts goes on (SA_RESTART), where the default action would end the process.
// A child must not inherit the block: the program's children are started with no signal blocked
// (SpawnUnblocked, or sigprocmask before exec).
//
// A signal the process was started with ignored (nohup's SIGHUP, the SIGINT of a shell's
// background job) stays ignored: the one who started it asked for that.

#include <signal.h>
#include <spawn.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace os {

// Blocks the signals in the calling thread, and so in every thread it makes from now on.
void BlockSignals(std::initializer_list<int> signals);

// Makes a posix_spawn attribute start the child with no signal blocked. False when the
// attribute refused it.
bool SpawnUnblocked(posix_spawnattr_t& attributes);

class SignalWatcher {
public:
    using Callback = std::function<void(int signal)>;

    // Handles the signals that are not ignored now; the callback runs on the watcher's thread,
    // once per signal received (signals that arrive together may be merged by the kernel). One
    // watcher per process at a time: a second one watches nothing (Problem says why).
    SignalWatcher(std::initializer_list<int> signals, Callback onSignal);
    // Puts the signals' earlier handling back and ends the thread.
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // The signals it handles (those not ignored when it started).
    const std::vector<int>& Watched() const { return m_watched; }
    const std::string& Problem() const { return m_problem; }

private:
    void Run(Callback onSignal, sigset_t watched);

    int m_read = -1;
    int m_write = -1;
    int m_pending = -1;  // signalfd of the watched signals
    std::vector<int> m_watched;
    std::vector<std::pair<int, struct sigaction>> m_previous;
    std::string m_problem;
    std::thread m_thread;
};

}  // namespace os
