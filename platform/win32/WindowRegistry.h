#pragma once
// The process-wide window registry behind Window.h, Messages.h, Timers.h and MessageLoop.h
// (internal to the win32 stand-in): windows, per-thread message queues, window classes and
// registered message numbers, all guarded by one mutex.
//
// Lifetimes: the registry lives for the whole process (thread exits may come late); a queue
// lives until its thread ends; window data until DestroyWindow or the owning thread's end.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/RemoteWindows.h"
#include "win32/Window.h"

namespace win32::detail {

struct Queue;

struct SentMessage {
    enum class State { Pending, Running, Done, Abandoned };
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool failed = false;  // the window or its thread was gone
    State state = State::Pending;
    std::shared_ptr<Queue> sender;
    DWORD senderProcessId = 0;  // 0: this process
    // What lParam points into, when the message owns it: kept until the handler has returned,
    // however long after the sender's time-out that is.
    std::shared_ptr<const void> payload;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    std::uint64_t due = 0;
};

// One per thread that pumps or owns windows. Everything is guarded by g_mutex.
struct Queue {
    DWORD threadId = 0;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sends;
    std::vector<Timer> timers;
    // Windows of this thread invalidated since their last WM_PAINT, in order of invalidation.
    std::vector<HWND> paints;
    bool quitPosted = false;
    int quitCode = 0;
    // Set by WakeMessageQueue (and clock changes): a waiter must look again before sleeping,
    // even though nothing was queued (the thing it waits for may live outside the queue).
    bool woken = false;
    // Waited on with R().mutex. Notified after the mutex is released, so a woken thread does
    // not block at once on the mutex its waker still holds.
    std::condition_variable cv;
};

struct WindowData {
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    std::weak_ptr<Queue> queue;
    std::uint64_t seq = 0;
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect;
    HWND parent = nullptr;  // child windows
    HWND owner = nullptr;   // owned top-level windows
    bool messageOnly = false;
    int id = 0;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    bool destroying = false;
    // WM_SETICON's icons, which WM_GETICON answers (not owned, as on Windows).
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    // SetLayeredWindowAttributes (LayeredWindows.h).
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<WindowData>> windows;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    std::map<std::string, WNDCLASSA> classes;        // key: lower-case class name
    std::map<std::string, std::string> classNames;   // key -> name as registered
    std::map<std::string, UINT> registeredMessages;  // key: lower-case name
    std::map<UINT, std::string> registeredNumbers;
    std::uint64_t nextSeq = 0x10;
    UINT_PTR nextThreadTimerId = 0x7000;
    HWND foreground = nullptr;
    HWND focus = nullptr;
};

Registry& R();
// os::ToLower of a class or window name that may be null (then the empty text).
std::string Lower(const char* text);

// The calling thread's queue, made on first use (lock held / lock taken here).
std::shared_ptr<Queue> CurrentQueueLocked();
std::shared_ptr<Queue> CurrentQueue();
std::shared_ptr<WindowData> FindLocked(HWND hwnd);
std::shared_ptr<WindowData> Find(HWND hwnd);
bool IsTopLevel(const WindowData& w);

// The task message number once registered (0 before: then no task was ever posted).
extern std::atomic<UINT> g_taskMessage;
// Frees the closure of a posted task that will never run.
void FreeTaskLocked(const MSG& msg);

// Calls the window's procedure without the lock; 0 for an unknown window.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PublishIfTopLevel(const std::shared_ptr<WindowData>& w);
// Finds a local window; ERROR_INVALID_WINDOW_HANDLE when there is none.
bool CheckLocal(HWND hwnd, std::shared_ptr<WindowData>* out);
// Wakes a queue's waiter; call without the lock, after the change it should see was made.
inline void Notify(const std::shared_ptr<Queue>& queue) {
    if (queue) queue->cv.notify_all();
}

}  // namespace win32::detail

namespace win32 {
// This process's top-level windows in creation order (what RemoteWindows publishes).
std::vector<RemoteWindowInfo> LocalTopLevelWindows();
// Wakes every thread waiting for messages (the test clock moved: timers may be due).
void WakeAllMessageQueues();
}  // namespace win32
