#include "os/SignalWatcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, std::thread::id>> signals;
};

// A signal reaches the callback on the watcher's own thread, whether a thread with it unblocked
// took it (the handler) or every thread blocks it and it waits pending (the signalfd, which is
// how the station runs); one ignored when the watcher starts stays ignored; a second watcher
// watches nothing; the end of the watcher puts the earlier handling back.
TEST(SignalWatcher, HandsEachSignalToItsThreadAndPutsTheHandlingBack) {
    for (const bool blockedEverywhere : {false, true}) {
        SCOPED_TRACE(blockedEverywhere ? "blocked in every thread" : "unblocked in this thread");
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        if (blockedEverywhere) ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
        ::signal(SIGUSR2, SIG_IGN);
        Received received;
        {
            os::SignalWatcher watcher({SIGUSR1, SIGUSR2}, [&](int signal) {
                std::lock_guard lock(received.mutex);
                received.signals.emplace_back(signal, std::this_thread::get_id());
                received.changed.notify_all();
            });
            EXPECT_EQ(watcher.Watched(), std::vector<int>{SIGUSR1});
            EXPECT_EQ(os::SignalWatcher({SIGUSR1}, [](int) {}).Problem(),
                      "another signal watcher runs in this process");

            ASSERT_EQ(::kill(::getpid(), SIGUSR2), 0);  // ignored: the process goes on, unaware
            ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
            std::unique_lock lock(received.mutex);
            ASSERT_TRUE(
                received.changed.wait_for(lock, 10s, [&] { return !received.signals.empty(); }));
            EXPECT_EQ(received.signals.front().first, SIGUSR1);
            EXPECT_NE(received.signals.front().second, std::this_thread::get_id());
        }
        EXPECT_EQ(received.signals.size(), 1u);
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGUSR1, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
        ::signal(SIGUSR2, SIG_DFL);
        if (blockedEverywhere) ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    }
}

// The program's threads block the signals its watcher takes; a child it starts must not inherit
// that, or it could not be ended with SIGTERM.
TEST(SignalWatcher, AChildStartsWithNoSignalBlocked) {
    std::thread([] {
        os::BlockSignals({SIGHUP, SIGINT, SIGTERM, SIGPIPE});
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        ASSERT_TRUE(os::SpawnUnblocked(attributes));
        char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("30"), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, &attributes, argv, environ), 0);
        posix_spawnattr_destroy(&attributes);
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        std::string line;
        std::string blocked;
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0)
                blocked = line.substr(line.find_first_not_of("SigBlk:\t"));
        EXPECT_EQ(blocked, "0000000000000000");
        ASSERT_EQ(::kill(child, SIGTERM), 0);
        int ended = 0;
        ASSERT_EQ(::waitpid(child, &ended, 0), child);
        EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGTERM);
    }).join();
}

}  // namespace
