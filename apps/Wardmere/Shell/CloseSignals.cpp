/*
 * Turns the first SIGHUP, SIGINT or SIGTERM into a WM_CLOSE for the main window, whether the
 * signal or the window comes first. OnSignal, on the watcher's thread, records the request and
 * posts at once if it knows the window; otherwise StartDone posts when it brings the window. Both
 * hold m_mutex from the check to the post, so a signal that arrives during StartDone is neither
 * lost nor posted twice.
 */
#include "apps/Wardmere/Shell/CloseSignals.h"

#include <signal.h>

#include <algorithm>
#include <initializer_list>

#include "Anvelle/Logger.h"
#include "win32/Messages.h"

namespace {

const char* SignalName(int signal) {
    switch (signal) {
        case SIGHUP:
            return "SIGHUP (its terminal has gone)";
        case SIGINT:
            return "SIGINT (Ctrl+C)";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "a signal";
    }
}

}  // namespace

void CloseSignals::BlockInMain() {
    os::BlockSignals({SIGHUP, SIGINT, SIGTERM, SIGPIPE});
}

void CloseSignals::Watch() {
    m_watcher.reset();  // before the state it writes
    {
        std::lock_guard lock(m_mutex);
        m_asked = m_posted = false;
        m_mainWindow = nullptr;
    }
    m_watcher =
        std::make_unique<os::SignalWatcher>(std::initializer_list<int>{SIGHUP, SIGINT, SIGTERM},
                                            [this](int signal) { OnSignal(signal); });
    if (!m_watcher->Problem().empty())
        QX_LOG("ERROR: Signals do not close the station: %s.", m_watcher->Problem().c_str());
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        const auto& watched = m_watcher->Watched();
        if (std::find(watched.begin(), watched.end(), signal) == watched.end())
            QX_LOG("%s was ignored when the station started: it stays ignored.",
                   SignalName(signal));
    }
}

void CloseSignals::StopWatching() {
    m_watcher.reset();
}

bool CloseSignals::Asked() const {
    std::lock_guard lock(m_mutex);
    return m_asked;
}

// The window is stored even when no close was asked for, since OnSignal needs it for a later
// signal.
void CloseSignals::StartDone(HWND mainWindow) {
    std::lock_guard lock(m_mutex);
    m_mainWindow = mainWindow;
    if (!m_asked || m_posted) return;
    QX_LOG("%s", "The start is done: the station closes, as it was asked to.");
    // Takes the result of the post, so m_posted stays false if the message could not be queued.
    m_posted = PostMessageA(m_mainWindow, WM_CLOSE, 0, 0);
}

void CloseSignals::OnSignal(int signal) {
    std::lock_guard lock(m_mutex);
    if (m_asked) {
        QX_LOG("%s: the station is closing already.", SignalName(signal));
        return;
    }
    // Set before the window is checked: during the start this flag is the only trace of the
    // signal, read by Asked() and StartDone.
    m_asked = true;
    if (!m_mainWindow) {
        QX_LOG("%s during the start: the station closes as soon as it can.", SignalName(signal));
        return;
    }
    QX_LOG("%s: the station closes.", SignalName(signal));
    m_posted = PostMessageA(m_mainWindow, WM_CLOSE, 0, 0);
    if (!m_posted) QX_LOG("%s", "The main window has gone already: the station is ending.");
}
