#pragma once
// Threads a test's handler answers from later (as a server's reply comes), joined before the
// engine shuts down: what they post to its threads then happens before the engine's queues go.

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class HandlerThreads {
public:
    template <typename F>
    static void Start(F&& body) {
        std::lock_guard lock(Mutex());
        Threads().emplace_back(std::forward<F>(body));
    }
    static void JoinAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(Mutex());
            threads.swap(Threads());
        }
        for (auto& thread : threads) thread.join();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::thread>& Threads() {
        static std::vector<std::thread> threads;
        return threads;
    }
};
