#include "xdesktop/XEventThread.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "xdesktop/XConnection.h"

namespace xdesktop {

XEventThread::XEventThread() {
    m_display = OpenDisplay(
        [](_XDisplay*, void* self) { static_cast<XEventThread*>(self)->m_lost = true; }, this);
}

XEventThread::~XEventThread() {
    if (m_thread.joinable()) {
        m_stopping = true;
        const char stop = 1;
        while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {}
        // A reply the thread still waits for after a while ends with the connection: nothing it
        // does is worth holding the station's end for. It closes the connection itself, once
        // it has come out of its calls.
        std::unique_lock lock(m_endMutex);
        if (!m_ended.wait_for(lock, std::chrono::seconds(2), [&] { return m_finished; }))
            ShutDownDisplay(m_display);
        lock.unlock();
        m_thread.join();
    } else if (m_display) {
        XCloseDisplay(m_display);
    }
    for (int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

bool XEventThread::Start(Handlers handlers) {
    if (!handlers.begin || !handlers.event || !handlers.drained) return false;
    if (!m_display || m_thread.joinable() || ::pipe2(m_wake, O_CLOEXEC) != 0) return false;
    m_handlers = std::move(handlers);
    // What the owner selected reaches the server before the thread's first wait.
    XFlush(m_display);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void XEventThread::Run() {
    m_handlers.begin();
    pollfd waits[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    while (!m_lost && !m_stopping) {
        for (int n = 0; n < kBatch && !m_lost && !m_stopping && XPending(m_display); ++n) {
            XEvent event;
            XNextEvent(m_display, &event);
            m_handlers.event(event);
        }
        if (!m_lost) m_handlers.drained();
        // Requests a handler made without waiting for an answer go out before the wait (the
        // look at the queue sends them), and nothing is sent after that look: sending reads
        // what came meanwhile into the connection's queue, where no wait on its socket sees it.
        if (m_lost || m_stopping || XPending(m_display)) continue;
        waits[0].revents = waits[1].revents = 0;
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) break;
        if (waits[1].revents) break;
    }
    {
        std::lock_guard lock(m_endMutex);
        m_finished = true;  // from here on the destructor leaves the connection to this thread
    }
    m_ended.notify_all();
    // Closed by the thread that used it: a call that ended in an I/O error leaves the
    // connection's lock with this thread.
    XCloseDisplay(m_display);
}

}  // namespace xdesktop
