#pragma once
// A connection of its own to the X server of $DISPLAY whose events one thread reads and hands to
// its owner's handlers, until the owner ends it or the server goes away (which ends the reading,
// never the process). Its end never waits long for a server that does not answer (grabbed by
// another client, or swamped): after 2 s the connection is shut down under the thread's call.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct _XDisplay;
union _XEvent;

namespace xdesktop {

class XEventThread {
public:
    // What an owner that has nothing to do at a step gives for it.
    static void Nothing() {}
    struct Handlers {
        std::function<void()> begin = Nothing;  // first, on the thread
        std::function<void(_XEvent&)> event;    // each event, in order
        // After each batch of events (at most kBatch), before the thread waits for more: what
        // the events asked for can be done once for the batch.
        std::function<void()> drained = Nothing;
    };
    static constexpr int kBatch = 4096;

    // Opens the connection; Display() is null when no server answered.
    XEventThread();
    ~XEventThread();
    XEventThread(const XEventThread&) = delete;
    XEventThread& operator=(const XEventThread&) = delete;

    // The connection: the owner's before Start (to select its events), the thread's after it.
    _XDisplay* Display() const { return m_display; }
    // Reads the connection's events on a thread of its own. False without a connection, or with
    // a handler left empty (an owner that means nothing gives Nothing).
    bool Start(Handlers handlers);
    bool Running() const { return m_thread.joinable(); }

private:
    void Run();

    _XDisplay* m_display = nullptr;
    Handlers m_handlers;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_lost{false};      // the server went away
    std::atomic<bool> m_stopping{false};  // the owner ends it
    std::mutex m_endMutex;                // guards m_finished
    std::condition_variable m_ended;
    bool m_finished = false;  // the thread is out of its calls and closes the connection
    std::thread m_thread;
};

}  // namespace xdesktop
