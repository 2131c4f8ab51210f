/*
 * Messages are first recorded in a list under a mutex and then, if the video program has a window,
 * posted to it. Sending takes the same path as posting, so both kinds share one ordered record.
 */
#include "Jandrel/Jandrel.h"

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "win32/Window.h"

namespace {
std::mutex g_mutex;
std::vector<JandrelMessage>& Posted() {
    // Allocated and not freed, so the list stays usable while other statics are destroyed at exit.
    static auto* posted = new std::vector<JandrelMessage>();
    return *posted;
}
}  // namespace

bool Jandrel::PostMessage(int message, LPARAM value) {
    {
        std::lock_guard lock(g_mutex);
        Posted().push_back({message, value});
    }
    // The lock is released by now, so the window calls do not hold up other threads.
    if (HWND window = FindWindow()) {
        if (!::PostMessageA(window, WM_TO_VIDEO_MESSAGE, static_cast<WPARAM>(message), value))
            QX_LOG("WARNING: video message %d could not be posted to the video program.", message);
    }
    return true;
}

bool Jandrel::SendMessage(int message, LPARAM value) {
    return PostMessage(message, value);
}

HWND Jandrel::FindWindow() {
    return QxApps::FindWindowA(QxApps::APP_VIDEO, false);
}

std::vector<JandrelMessage> Jandrel::PostedMessages() {
    std::lock_guard lock(g_mutex);
    return Posted();
}

void Jandrel::ClearPostedMessages() {
    std::lock_guard lock(g_mutex);
    Posted().clear();
}
