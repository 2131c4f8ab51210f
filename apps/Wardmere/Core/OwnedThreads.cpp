#include "apps/Wardmere/Core/OwnedThreads.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ownedthreads {
namespace {

struct Owned {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

std::mutex g_mutex;  // guards Threads()
std::vector<Owned>& Threads() {
    static auto* threads = new std::vector<Owned>;  // used by threads that may outlive statics
    return *threads;
}

// At the process's end (a program or test that never calls JoinAll): a thread that has ended
// is joined, one still running is let go, as the process ends it anyway.
void ReleaseAtExit() {
    std::vector<Owned> threads;
    {
        std::lock_guard lock(g_mutex);
        threads.swap(Threads());
    }
    for (auto& owned : threads) {
        if (owned.done->load())
            owned.thread.join();
        else
            owned.thread.detach();
    }
}

}  // namespace

void Start(std::function<void()> work) {
    static const bool releasedAtExit = std::atexit(ReleaseAtExit) == 0;
    (void)releasedAtExit;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::vector<Owned> finished;
    std::lock_guard lock(g_mutex);
    auto& threads = Threads();
    // Threads that have ended are joined here, so the list stays as long as the work under way.
    for (auto it = threads.begin(); it != threads.end();) {
        if (it->done->load()) {
            finished.push_back(std::move(*it));
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
    threads.push_back({std::thread([work = std::move(work), done] {
                           work();
                           *done = true;
                       }),
                       done});
    for (auto& owned : finished) owned.thread.join();  // ended already: no wait
}

void JoinAll() {
    for (;;) {
        std::vector<Owned> threads;
        {
            std::lock_guard lock(g_mutex);
            threads.swap(Threads());
        }
        if (threads.empty()) return;
        for (auto& owned : threads) owned.thread.join();
    }
}

}  // namespace ownedthreads
