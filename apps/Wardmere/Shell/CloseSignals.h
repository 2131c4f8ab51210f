#pragma once
// A closed terminal (SIGHUP), Ctrl+C (SIGINT) and SIGTERM close the station as the close-all tool
// does: a WM_CLOSE posted to the main window, whose close sequence then runs on the UI thread
// (during a session it asks the page first). The signal's handler only hands the number over
// (os::SignalWatcher); the watcher's thread posts the close.
//
// A close asked for before the start has made the main window stops the start at its next step;
// one asked for later in the start closes the main window as soon as the start is done. Later
// signals change nothing: the close runs already (run.sh forwards a terminal's signal that the
// station may have had itself).

#include <memory>
#include <mutex>

#include "os/SignalWatcher.h"
#include "win32/Types.h"

class CloseSignals {
public:
    // In main, before any thread is made (SignalWatcher.h). SIGPIPE is blocked too: a write to a
    // terminal or pipe that has gone then fails instead of ending the station mid-close.
    static void BlockInMain();

    // Starts taking the signals (the browser process, at the start of its start-up); a close
    // asked for by an earlier start in this process is forgotten.
    void Watch();
    void StopWatching();

    // Whether a close was asked for (UI thread, during the start: it stops).
    bool Asked() const;
    // The start is done and the main window there: a close asked for meanwhile, and any later,
    // goes to it.
    void StartDone(HWND mainWindow);

private:
    void OnSignal(int signal);  // the watcher's thread

    mutable std::mutex m_mutex;  // guards the three below
    bool m_asked = false;
    bool m_posted = false;  // the WM_CLOSE is on its way
    HWND m_mainWindow = nullptr;
    std::unique_ptr<os::SignalWatcher> m_watcher;
};
