/*
 * Holds the shared state of the window layer: windows, message queues and classes, behind one
 * non-recursive mutex. Functions ending in Locked expect the caller to hold it, while Find,
 * CurrentQueue, CallProc and the publishing helpers must be called without it. A thread's queue is
 * made on first use and ended by a thread-local holder, which also removes the thread's windows.
 * Window procedures and queue wake-ups run after the mutex is released.
 */
#include "win32/WindowRegistry.h"

#include <algorithm>

#include "os/Text.h"
#include "win32/RemoteWindows.h"

namespace win32 {
namespace detail {

Registry& R() {
    static auto* registry = new Registry;  // never destroyed: thread exits may come late
    return *registry;
}

std::string Lower(const char* text) {
    return os::ToLower(text ? text : "");
}

// Ends the thread's queue when the thread exits: its windows die, senders waiting on it
// are released, queued tasks are freed.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    // The thread's windows are removed without WM_DESTROY, as their procedures may no longer run.
    // Orphans are kept in a vector so that their data is released after the lock, and the list is
    // published only if a top-level window was among them.
    ~QueueHolder() {
        if (!queue) return;
        std::vector<std::shared_ptr<WindowData>> orphans;
        std::vector<std::shared_ptr<Queue>> senders;
        bool hadTopLevel = false;
        {
            std::lock_guard lock(R().mutex);
            queue->alive = false;
            R().queues.erase(queue->threadId);
            for (auto it = R().windows.begin(); it != R().windows.end();) {
                if (it->second->threadId == queue->threadId) {
                    hadTopLevel = hadTopLevel || (!it->second->parent && !it->second->messageOnly);
                    orphans.push_back(it->second);
                    it = R().windows.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto& sent : queue->sends) {
                // Marked both done and failed: done ends the sender's wait, failed tells it that
                // the result is not an answer.
                sent->state = SentMessage::State::Done;
                sent->failed = true;
                if (sent->sender) senders.push_back(sent->sender);
            }
            queue->sends.clear();
            for (auto& msg : queue->posted) FreeTaskLocked(msg);
            queue->posted.clear();
            queue->timers.clear();
        }
        for (auto& sender : senders) Notify(sender);
        if (hadTopLevel) PublishLocalWindows();
    }
};
thread_local QueueHolder t_queue;

// The registry and the thread-local holder share the queue, while windows hold it weakly, so a
// window does not prolong its thread's queue.
std::shared_ptr<Queue> CurrentQueueLocked() {
    if (!t_queue.queue) {
        auto queue = std::make_shared<Queue>();
        queue->threadId = GetCurrentThreadId();
        R().queues[queue->threadId] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

std::shared_ptr<Queue> CurrentQueue() {
    std::lock_guard lock(R().mutex);
    return CurrentQueueLocked();
}

std::shared_ptr<WindowData> FindLocked(HWND hwnd) {
    auto it = R().windows.find(hwnd);
    return it == R().windows.end() ? nullptr : it->second;
}

std::shared_ptr<WindowData> Find(HWND hwnd) {
    std::lock_guard lock(R().mutex);
    return FindLocked(hwnd);
}

bool IsTopLevel(const WindowData& w) {
    return !w.parent && !w.messageOnly;
}

std::atomic<UINT> g_taskMessage{0};

// A task is a message without a window whose lParam owns a heap closure. Before the task number is
// registered it is 0, so without the test for 0 an ordinary message 0 would match and its lParam
// would be deleted.
void FreeTaskLocked(const MSG& msg) {
    if (!msg.hwnd && msg.message != 0 && msg.message == g_taskMessage.load())
        delete reinterpret_cast<std::function<void()>*>(msg.lParam);
}

// Only the lookup holds the lock; the procedure may itself create, destroy or query windows, which
// would deadlock otherwise.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(R().mutex);
        if (auto w = FindLocked(hwnd)) proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

void PublishIfTopLevel(const std::shared_ptr<WindowData>& w) {
    if (w && IsTopLevel(*w)) PublishLocalWindows();
}

bool CheckLocal(HWND hwnd, std::shared_ptr<WindowData>* out) {
    *out = Find(hwnd);
    if (!*out) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return *out != nullptr;
}

}  // namespace detail

using namespace detail;

// ---- Internal accessors for RemoteWindows and Controls ----
std::vector<RemoteWindowInfo> LocalTopLevelWindows() {
    std::vector<std::pair<std::uint64_t, RemoteWindowInfo>> list;
    std::lock_guard lock(R().mutex);
    for (auto& [hwnd, w] : R().windows) {
        // Owned windows are listed too, as only a parent or the message-only flag excludes one.
        // Windows being destroyed are left out although still registered.
        if (!IsTopLevel(*w) || w->destroying) continue;
        RemoteWindowInfo info;
        info.hwnd = hwnd;
        info.processId = GetCurrentProcessId();
        info.threadId = w->threadId;
        info.visible = (w->style & WS_VISIBLE) != 0;
        info.enabled = (w->style & WS_DISABLED) == 0;
        info.rect = w->rect;
        info.className = w->className;
        info.title = w->title;
        list.emplace_back(w->seq, info);
    }
    // The registry map has no order, so creation order is restored from the sequence numbers.
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<RemoteWindowInfo> result;
    for (auto& entry : list) result.push_back(entry.second);
    return result;
}

void WakeAllMessageQueues() {
    std::vector<std::shared_ptr<Queue>> queues;
    {
        std::lock_guard lock(R().mutex);
        for (auto& [id, queue] : R().queues) {
            // Set under the mutex before the notification, so a thread about to wait sees the flag
            // even if it misses the signal.
            queue->woken = true;
            queues.push_back(queue);
        }
    }
    for (auto& queue : queues) Notify(queue);
}

bool WakeMessageQueue(DWORD threadId) {
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(R().mutex);
        auto it = R().queues.find(threadId);
        // False means that the thread has no live queue; none is made on its behalf.
        if (it == R().queues.end() || !it->second->alive) return false;
        queue = it->second;
        queue->woken = true;
    }
    Notify(queue);
    return true;
}

size_t LiveWindowCount() {
    std::lock_guard lock(R().mutex);
    return R().windows.size();
}

}  // namespace win32
