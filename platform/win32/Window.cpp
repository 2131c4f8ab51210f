/*
 * Models windows, window classes, message queues and window timers in memory, in one process-wide
 * Registry behind one mutex. A thread gets its Queue on first use; posted messages, sends from
 * other threads and timers land there, and Fetch hands them to the pumping thread, which reaches
 * the window procedure through CallProc. A send to another thread's window holds the sender in
 * SendLocal until the owner has run it. Handles of other processes are passed on to RemoteCall or
 * FindRemoteWindow. The mutex is not recursive and is released before a procedure, callback or
 * task runs.
 */
#include "win32/Window.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Anvelle/Logger.h"
#include "win32/Clock.h"
#include "win32/Controls.h"
#include "win32/RemoteWindows.h"
#include "win32/Sync.h"

namespace win32 {
namespace {

using SteadyTime = std::chrono::steady_clock;

struct Queue;

// One send between threads, shared by the sender and the target's queue and guarded by the
// registry mutex. It goes from Pending to Running to Done; a sender that times out while it is
// still Pending makes it Abandoned. Shared ownership lets the receiver finish and store a result
// after the sender has given up.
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
};

// A window timer, or a thread timer when hwnd is null. The due time is absolute, in milliseconds
// of GetClock(). It sits in the queue of the thread that owns the window, so that thread generates
// its WM_TIMER.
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
    // Quit is a flag and not an entry in posted, which lets Fetch deliver matching posted messages
    // before WM_QUIT.
    bool quitPosted = false;
    int quitCode = 0;
    // Serves two purposes: it tells the thread that new work has arrived, and it tells the same
    // thread, when it waits in SendLocal, that its send is done. Waiters must therefore recheck
    // their condition after each wake.
    std::condition_variable cv;
};

struct WindowData {
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    // Weak, so a window does not keep the queue of an ended thread alive. Users lock it and handle
    // null, and the paths that add a message or timer also check alive.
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
};

// All shared window state, behind one mutex. Code that holds it must not call Find, CurrentQueue,
// CallProc or a public function that locks, as the thread would deadlock on itself; the helpers
// named Locked are the ones to use there.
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

Registry& R() {
    static auto* registry = new Registry;  // never destroyed: thread exits may come late
    return *registry;
}

// Makes the keys for case-insensitive class and message names; null becomes an empty key. The cast
// to unsigned char is needed because tolower is undefined for negative char values.
std::string Lower(const char* text) {
    std::string s = text ? text : "";
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

thread_local int t_inSendDepth = 0;

void FreeTaskLocked(const MSG& msg);

// Ends the thread's queue when the thread exits: its windows die, senders waiting on it
// are released, queued tasks are freed.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ~QueueHolder() {
        if (!queue) return;
        // Declared outside the locked block, so the window data is released after the mutex. These
        // windows are dropped from the registry without WM_DESTROY, since their thread is already
        // ending.
        std::vector<std::shared_ptr<WindowData>> orphans;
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
            // Without this, a sender waiting with INFINITE would sleep forever. Done together with
            // failed makes its SendLocal return an invalid-window error.
            for (auto& sent : queue->sends) {
                sent->state = SentMessage::State::Done;
                sent->failed = true;
                if (sent->sender) sent->sender->cv.notify_all();
            }
            queue->sends.clear();
            for (auto& msg : queue->posted) FreeTaskLocked(msg);
            queue->posted.clear();
            queue->timers.clear();
        }
        // Publishing happens after the unlock, because LocalTopLevelWindows takes the same mutex
        // to build its list.
        if (hadTopLevel) PublishLocalWindows();
    }
};
thread_local QueueHolder t_queue;

// Creates the calling thread's queue on first use and enters it in two places: the registry, where
// other threads find it by id, and the thread_local holder, whose destructor ends it.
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

// The caller holds the mutex. The returned pointer keeps the data alive after the window has left
// the registry, but its changing fields still need the lock.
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

// The task message number once registered (0 before: then no task was ever posted).
std::atomic<UINT> g_taskMessage{0};

// A queued task owns a heap function in lParam, which would leak when the queue is dropped
// undelivered. The test against 0 matters while no task number is registered: g_taskMessage is
// then 0, and an ordinary message 0 would otherwise match and have its lParam deleted.
void FreeTaskLocked(const MSG& msg) {
    if (!msg.hwnd && msg.message != 0 && msg.message == g_taskMessage.load())
        delete reinterpret_cast<std::function<void()>*>(msg.lParam);
}

// Copies the procedure under the lock and calls it after the unlock, so a procedure may create,
// destroy or message windows. It runs on the calling thread, whichever that is; choosing the right
// thread is up to the caller. A window that is gone gives 0, so a late message is harmlessly
// dropped.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(R().mutex);
        if (auto w = FindLocked(hwnd)) proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Runs one incoming send; called with the lock held, releases it around the call.
void RunSentLocked(std::unique_lock<std::mutex>& lock, Queue& queue) {
    auto sent = queue.sends.front();
    // Removed from the queue before it runs: the procedure may pump messages itself, and a nested
    // Fetch must not find the same send again.
    queue.sends.pop_front();
    sent->state = SentMessage::State::Running;
    const bool windowAlive = FindLocked(sent->hwnd) != nullptr;
    lock.unlock();
    LRESULT result = 0;
    if (windowAlive) {
        ++t_inSendDepth;
        result = CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        --t_inSendDepth;
    }
    lock.lock();
    // Result, failure and state change under one lock, so the woken sender sees them complete. The
    // sender pointer is null if that thread has already timed out, and then nobody is notified.
    sent->result = result;
    sent->failed = !windowAlive;
    sent->state = SentMessage::State::Done;
    if (sent->sender) sent->sender->cv.notify_all();
}

// A null filter accepts all windows, and -1 accepts just thread messages, which have no window. A
// range of 0 to 0 means no range; otherwise both ends count, so 0x100 to 0x108 accepts 0x100 and
// 0x108 but not 0x109.
bool Matches(HWND filter, UINT min, UINT max, HWND hwnd, UINT message) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (hwnd) return false;
    } else if (filter && filter != hwnd) {
        return false;
    }
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

// The heart of GetMessage/PeekMessage.
bool Fetch(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    std::unique_lock lock(R().mutex);
    auto queue = CurrentQueueLocked();
    // Each round looks at sends, then posted messages, then quit, then timers. After a send the
    // search starts again from the top, because the lock was released meanwhile and the queue may
    // have changed. Sends run whatever the filter says, even for a peek.
    for (;;) {
        if (!queue->sends.empty()) {
            RunSentLocked(lock, *queue);
            continue;
        }
        // The oldest matching message wins; those that do not match stay in place and keep their
        // order.
        for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
            if (Matches(filter, min, max, it->hwnd, it->message)) {
                *out = *it;
                if (remove) queue->posted.erase(it);
                return true;
            }
        }
        // Only the message range can hold WM_QUIT back. The window filter is not consulted, so a
        // loop that pumps for a single window still learns that it should end.
        if (queue->quitPosted && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(queue->quitCode);
            if (remove) queue->quitPosted = false;
            return true;
        }
        const auto clock = GetClock();
        const std::uint64_t now = clock->NowMs();
        std::uint64_t nextDue = UINT64_MAX;
        // The first due timer in list order is reported, which need not be the one longest
        // overdue. For the others the loop collects the earliest due time, which limits the sleep
        // below.
        for (auto& timer : queue->timers) {
            if (!Matches(filter, min, max, timer.hwnd, WM_TIMER)) continue;
            if (timer.due <= now) {
                *out = MSG{};
                out->hwnd = timer.hwnd;
                out->message = WM_TIMER;
                out->wParam = timer.id;
                out->lParam = reinterpret_cast<LPARAM>(timer.proc);
                out->time = static_cast<DWORD>(now);
                // Rearmed from now, so a late loop gets one WM_TIMER and no burst: with elapse 50
                // and due time 1000, a fetch at 1170 sets 1220. A peek without removal leaves the
                // due time alone, and the same timer is reported again.
                if (remove) timer.due = now + std::max<UINT>(timer.elapse, 1);
                return true;
            }
            nextDue = std::min(nextDue, timer.due);
        }
        if (!wait) return false;
        // No matching timer exists, so only a notification can end the wait. The same holds below
        // when real time alone will not reach the due time; WakeAllMessageQueues then makes the
        // loop read the clock again.
        if (nextDue == UINT64_MAX) {
            queue->cv.wait(lock);
        } else {
            const auto real = clock->RealTimeUntil(nextDue);
            if (real == std::chrono::milliseconds::max())
                queue->cv.wait(lock);
            else
                queue->cv.wait_for(lock, real);
        }
    }
}

// The caller holds the mutex and sets the last error on false. It fails when the owner thread has
// ended, since nobody would ever fetch the message.
bool PostLocal(const std::shared_ptr<WindowData>& w, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = w->queue.lock();
    if (!queue || !queue->alive) return false;
    MSG msg;
    msg.hwnd = w->hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(GetClock()->NowMs());
    queue->posted.push_back(msg);
    queue->cv.notify_all();
    return true;
}

// Cross-thread or same-thread send to a local window. *ok false on failure or time-out.
LRESULT SendLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                  DWORD timeoutMs, bool* ok) {
    std::unique_lock lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        *ok = false;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the owner's own thread the procedure is called directly. The message overtakes everything
    // queued, flags and time-out play no part, and t_inSendDepth is not raised, so this call alone
    // does not make InSendMessage true.
    if (w->threadId == GetCurrentThreadId()) {
        lock.unlock();
        *ok = true;
        return CallProc(hwnd, message, wParam, lParam);
    }
    auto target = w->queue.lock();
    if (!target || !target->alive) {
        *ok = false;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The sender needs a queue of its own even if it never pumps: the receiver signals completion
    // through that queue's condition variable.
    auto self = CurrentQueueLocked();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    target->sends.push_back(sent);
    target->cv.notify_all();
    // Measured on the steady clock and not on GetClock(), so a test's manual clock neither
    // triggers nor delays a send time-out. With INFINITE the value is computed but not used.
    const auto deadline = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (sent->state == SentMessage::State::Done) {
            sent->sender.reset();
            *ok = !sent->failed;
            if (sent->failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return sent->result;
        }
        // While waiting, the thread answers sends that reach it. Otherwise two threads sending to
        // each other would both wait forever. SMTO_BLOCK gives this up in exchange for not being
        // re-entered.
        if (!(flags & SMTO_BLOCK) && !self->sends.empty()) {
            RunSentLocked(lock, *self);
            continue;
        }
        if (timeoutMs == INFINITE) {
            self->cv.wait(lock);
        } else if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout &&
                   sent->state != SentMessage::State::Done) {
            // A send that has not started is taken out of the target's queue and will not run. One
            // that is already Running cannot be recalled: it finishes, and its result is ignored.
            if (sent->state == SentMessage::State::Pending) {
                sent->state = SentMessage::State::Abandoned;
                auto& q = target->sends;
                q.erase(std::remove(q.begin(), q.end(), sent), q.end());
            }
            sent->sender.reset();
            *ok = false;
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
}

void PublishIfTopLevel(const std::shared_ptr<WindowData>& w) {
    if (w && IsTopLevel(*w)) PublishLocalWindows();
}

bool CheckLocal(HWND hwnd, std::shared_ptr<WindowData>* out) {
    *out = Find(hwnd);
    if (!*out) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return *out != nullptr;
}

void DestroyTree(HWND hwnd);

}  // namespace

// ---- Internal accessors for RemoteWindows and Controls ----
std::vector<RemoteWindowInfo> LocalTopLevelWindows() {
    // The registry's map has no useful order, so entries are sorted by seq, which grows with each
    // creation. FindWindowA and EnumWindows therefore see the oldest local window first.
    std::vector<std::pair<std::uint64_t, RemoteWindowInfo>> list;
    std::lock_guard lock(R().mutex);
    for (auto& [hwnd, w] : R().windows) {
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
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<RemoteWindowInfo> result;
    for (auto& entry : list) result.push_back(entry.second);
    return result;
}

// For use when the clock changes: a thread sleeping in Fetch wakes, reads the clock and works out
// afresh which timers are due.
void WakeAllMessageQueues() {
    std::lock_guard lock(R().mutex);
    for (auto& [id, queue] : R().queues) queue->cv.notify_all();
}

// A thread must do this, or something else that makes its queue, before other threads can post to
// it; PostThreadMessageA refuses a thread without one.
void EnsureMessageQueue() {
    CurrentQueue();
}

UINT TaskMessage() {
    // Registered once, on first use. RegisterWindowMessageA takes the registry mutex, so
    // TaskMessage must not be called with it held; that is why FreeTaskLocked reads the atomic
    // copy instead.
    static const UINT number = [] {
        const UINT n = RegisterWindowMessageA("Wardmere.Win32.Task");
        g_taskMessage = n;
        return n;
    }();
    return number;
}

bool PostTask(DWORD threadId, std::function<void()> task) {
    // The queue carries just an integer, so the function goes on the heap. A successful post hands
    // it to the queue, and DispatchMessageA frees it after running it, or FreeTaskLocked does when
    // the thread ends first. After a failed post it is freed here.
    auto* payload = new std::function<void()>(std::move(task));
    if (PostThreadMessageA(threadId, TaskMessage(), 0, reinterpret_cast<LPARAM>(payload)))
        return true;
    delete payload;
    return false;
}

int RunMessageLoop() {
    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) return -1;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int PumpPendingMessages() {
    int handled = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Taking WM_QUIT cleared the flag, so it is set again with the same exit code for the
            // outer loop to see. Quit is not counted as handled, which keeps PumpUntil from
            // spinning on it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++handled;
    }
    return handled;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const auto deadline = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
    auto queue = CurrentQueue();
    for (;;) {
        if (done()) return true;
        if (PumpPendingMessages() > 0) continue;
        // Asked again because other threads may have met the condition while the queue was being
        // pumped; this also avoids reporting a time-out for something just achieved.
        if (done()) return true;
        const auto now = SteadyTime::now();
        if (now >= deadline) return false;
        std::unique_lock lock(R().mutex);
        // The queue is checked under the lock, so a message posted since the pump is not slept
        // through. The sleep is capped at 5 ms because done() may depend on things that notify
        // nobody, and due timers also need another pump.
        if (queue->posted.empty() && queue->sends.empty())
            queue->cv.wait_for(
                lock, std::min<SteadyTime::duration>(deadline - now, std::chrono::milliseconds(5)));
    }
}

size_t LiveWindowCount() {
    std::lock_guard lock(R().mutex);
    return R().windows.size();
}

}  // namespace win32

using namespace win32;

// ---- Classes ----
ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(R().mutex);
    const auto key = Lower(wndClass->lpszClassName);
    // The lower-case key makes "Button" and "BUTTON" the same class, so the second registration
    // fails.
    if (R().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    R().classes[key] = *wndClass;
    // The stored WNDCLASSA holds a pointer to the caller's string, which may not last. This
    // separate copy, in its original spelling, is what windows take as their class name.
    R().classNames[key] = wndClass->lpszClassName;
    return static_cast<ATOM>(0xC000 + R().classes.size());
}

// Windows that already exist keep working, because CreateWindowExA copied the procedure and class
// name into them.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::lock_guard lock(R().mutex);
    const auto key = Lower(className);
    R().classNames.erase(key);
    return R().classes.erase(key) ? TRUE : FALSE;
}

namespace {
std::once_flag g_builtInOnce;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
    // Done before the mutex is taken and before the class lookup, so built-in controls can be
    // found by the very first window.
    std::call_once(g_builtInOnce, [] { RegisterBuiltInControlClasses(); });
    auto w = std::make_shared<WindowData>();
    {
        std::lock_guard lock(R().mutex);
        auto cls = R().classes.find(Lower(className));
        if (cls == R().classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            QX_LOG("Unknown window class %s.", className ? className : "(null)");
            return nullptr;
        }
        const bool child = (style & WS_CHILD) != 0;
        // Only children need a registered parent. For other windows the argument is an owner or
        // the special HWND_MESSAGE, which is not a window and would fail this lookup.
        if (child && (!parent || !FindLocked(parent))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto queue = CurrentQueueLocked();
        w->seq = R().nextSeq;
        R().nextSeq += 2;
        // The process id fills the upper 32 bits and seq the lower. In process 0x4D2 the first
        // window gets 0x4D200000010 and the next one 0x4D200000012.
        w->hwnd = reinterpret_cast<HWND>((static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) |
                                         w->seq);
        // The creating thread becomes the owner: sends from other threads are queued to it, and it
        // alone may destroy the window.
        w->threadId = queue->threadId;
        w->queue = queue;
        w->className = R().classNames[Lower(className)];
        w->title = windowName ? windowName : "";
        w->style = style;
        w->exStyle = exStyle;
        // With all four values left to the default, the window covers {0, 0, 640, 480}. The
        // replaced values also go into the CREATESTRUCTA below.
        if (x == CW_USEDEFAULT) x = 0;
        if (y == CW_USEDEFAULT) y = 0;
        if (width == CW_USEDEFAULT) width = 640;
        if (height == CW_USEDEFAULT) height = 480;
        w->rect = RECT{x, y, x + width, y + height};
        w->messageOnly = parent == HWND_MESSAGE;
        if (child)
            w->parent = parent;
        else if (!w->messageOnly)
            w->owner = parent;
        // The menu argument has two meanings: for a child window it carries the control id that
        // GetDlgItem searches for. Other windows get id 0.
        w->id = child ? static_cast<int>(reinterpret_cast<LONG_PTR>(menuOrId)) : 0;
        w->proc = cls->second.lpfnWndProc;
        w->instance = instance;
        // Registered before WM_NCCREATE, because CallProc finds the procedure through the
        // registry. Other threads can therefore find the window by handle before its creation has
        // finished.
        R().windows[w->hwnd] = w;
    }
    CREATESTRUCTA cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A procedure that answers 0 here vetoes the window, which is erased without destroy messages.
    // DefWindowProcA answers TRUE, so a procedure that passes the message on lets creation
    // continue.
    if (CallProc(w->hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        std::lock_guard lock(R().mutex);
        R().windows.erase(w->hwnd);
        return nullptr;
    }
    // By now the procedure may have set things up in WM_NCCREATE, so a refusal goes through
    // DestroyWindow, which sends WM_DESTROY and WM_NCDESTROY.
    if (CallProc(w->hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w->hwnd);
        return nullptr;
    }
    PublishIfTopLevel(w);
    return w->hwnd;
}

namespace win32 {
namespace {
void DestroyTree(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(R().mutex);
        auto w = FindLocked(hwnd);
        if (!w || w->destroying) return;
        // Set before any message goes out: a second DestroyWindow from inside WM_DESTROY then
        // returns early instead of recursing. IsWindow and PostMessageA treat the window as gone
        // from here on, while CallProc still reaches it.
        w->destroying = true;
        // Handles are collected first, as the procedures called later can change the map and would
        // invalidate an iteration over it.
        for (auto& [h, other] : R().windows)
            if ((other->parent == hwnd || other->owner == hwnd) && !other->destroying)
                children.push_back(h);
        if (R().foreground == hwnd) R().foreground = nullptr;
        if (R().focus == hwnd) R().focus = nullptr;
    }
    // A window hears WM_DESTROY before its children and owned windows do, and WM_NCDESTROY after
    // them. At WM_DESTROY a parent can still use its children.
    CallProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children) {
        // Owned windows of another thread are left to that thread.
        auto c = Find(child);
        if (c && c->threadId == GetCurrentThreadId()) DestroyTree(child);
    }
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    std::lock_guard lock(R().mutex);
    // Looked up again because the lock was released while the procedures ran.
    auto w = FindLocked(hwnd);
    if (!w) return;
    if (auto queue = w->queue.lock()) {
        auto& timers = queue->timers;
        // Removes the window's timers so that Fetch makes no more WM_TIMER for it. Messages
        // already posted stay queued and get 0 from CallProc when they are dispatched.
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.hwnd == hwnd; }),
                     timers.end());
    }
    R().windows.erase(hwnd);
}
}  // namespace
}  // namespace win32

BOOL DestroyWindow(HWND hwnd) {
    std::shared_ptr<WindowData> w;
    if (!CheckLocal(hwnd, &w)) return FALSE;
    if (w->threadId != GetCurrentThreadId()) {
        QX_LOG("DestroyWindow from a thread that does not own the window (hwnd %p).",
               static_cast<void*>(hwnd));
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Read before the tree is destroyed; the new list is published afterwards, when the window is
    // no longer in it.
    const bool topLevel = IsTopLevel(*w);
    DestroyTree(hwnd);
    if (topLevel) PublishLocalWindows();
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    if (IsRemoteHandle(hwnd)) return FindRemoteWindow(hwnd, nullptr) ? TRUE : FALSE;
    auto w = Find(hwnd);
    // A window inside its own destruction counts as gone, although its data is still registered
    // until WM_NCDESTROY has been handled.
    return w && !w->destroying ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT: {
            // The pointer is kept beyond the locked block because publishing has to wait until the
            // mutex is free.
            std::shared_ptr<WindowData> w;
            {
                std::lock_guard lock(R().mutex);
                w = FindLocked(hwnd);
                if (!w) return FALSE;
                w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
            }
            PublishIfTopLevel(w);
            return TRUE;
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lock(R().mutex);
            auto w = FindLocked(hwnd);
            return w ? static_cast<LRESULT>(w->title.size()) : 0;
        }
        case WM_GETTEXT: {
            std::lock_guard lock(R().mutex);
            auto w = FindLocked(hwnd);
            if (!w || wParam == 0 || !lParam) return 0;
            // One byte is kept for the terminator: the title "Hello" with room for 4 gives "Hel"
            // and returns 3. The size test above matters, since wParam - 1 would wrap around for
            // 0.
            const size_t n = std::min<size_t>(w->title.size(), wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), w->title.data(), n);
            reinterpret_cast<char*>(lParam)[n] = 0;
            return static_cast<LRESULT>(n);
        }
        default:
            return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// ---- Window state ----
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (IsRemoteHandle(hwnd)) {
        QX_LOG("SetWindowTextA on another process's window is not supported.");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent as a message so that the owner thread stores the title and its procedure can react or
    // refuse. The call therefore waits for that thread when it is another one.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

namespace {
// Reads the stored title directly and sends no WM_GETTEXT. A busy owner thread cannot block it,
// but a procedure with its own answer to WM_GETTEXT is not asked.
bool ReadTitle(HWND hwnd, std::string* title) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return false;
        *title = info.title;
        return true;
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) return false;
    *title = w->title;
    return true;
}
}  // namespace

int GetWindowTextA(HWND hwnd, LPSTR buffer, int bufferSize) {
    std::string title;
    if (!ReadTitle(hwnd, &title) || !buffer || bufferSize <= 0) {
        // A failed read still leaves an empty string in a usable buffer, so callers that ignore
        // the return value do not read old contents.
        if (buffer && bufferSize > 0) buffer[0] = 0;
        return 0;
    }
    const size_t n = std::min<size_t>(title.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, title.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int GetWindowTextLengthA(HWND hwnd) {
    std::string title;
    return ReadTitle(hwnd, &title) ? static_cast<int>(title.size()) : 0;
}

BOOL ShowWindow(HWND hwnd, int command) {
    if (IsRemoteHandle(hwnd)) {
        // The owning process does the work and gets up to 5000 ms. FALSE can mean failure as well
        // as a window that was hidden before.
        LRESULT result = 0;
        bool timedOut = false;
        return RemoteCall(hwnd, RemoteOp::Show, 0, static_cast<WPARAM>(command), 0, 5000, &result,
                          &timedOut) &&
                       result
                   ? TRUE
                   : FALSE;
    }
    std::shared_ptr<WindowData> w;
    bool wasVisible = false, nowVisible = false;
    {
        std::lock_guard lock(R().mutex);
        w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = (w->style & WS_VISIBLE) != 0;
        DWORD& s = w->style;
        switch (command) {
            case SW_HIDE:
                s &= ~WS_VISIBLE;
                break;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
            case SW_SHOWMINNOACTIVE:
                // Minimized and maximized exclude each other, so setting one bit clears the other.
                // Both states also count as visible.
                s = (s | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE;
                break;
            case SW_SHOWMAXIMIZED:
                s = (s | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
                s = (s | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
                break;
            default:
                s |= WS_VISIBLE;
                break;
        }
        nowVisible = (s & WS_VISIBLE) != 0;
        // Showing a top-level window also makes it the foreground window, except with the commands
        // that are meant not to activate it.
        if (nowVisible && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
            command != SW_SHOWMINNOACTIVE && IsTopLevel(*w) && command != SW_HIDE)
            R().foreground = hwnd;
    }
    // Sent just when visibility really changed, and after the unlock because SendLocal locks. The
    // return value is the earlier visibility, not success: showing a hidden window gives FALSE.
    if (wasVisible != nowVisible) SendMessageA(hwnd, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
    PublishIfTopLevel(w);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        return FindRemoteWindow(hwnd, &info) && info.visible ? TRUE : FALSE;
    }
    std::lock_guard lock(R().mutex);
    // A window is visible when it and all its parents have WS_VISIBLE; owners do not count. The
    // loop also ends for an unknown window, hence the second lookup.
    for (auto w = FindLocked(hwnd); w; w = w->parent ? FindLocked(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return FindLocked(hwnd) ? TRUE : FALSE;
}

namespace {
// An unknown handle gives style 0, so IsIconic and IsZoomed answer FALSE for it.
DWORD StyleOf(HWND hwnd) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    return w ? w->style : 0;
}
}  // namespace

BOOL IsIconic(HWND hwnd) {
    return (StyleOf(hwnd) & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
    return (StyleOf(hwnd) & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    if (IsRemoteHandle(hwnd)) {
        LRESULT result = 0;
        bool timedOut = false;
        RemoteCall(hwnd, RemoteOp::Enable, 0, enable ? 1 : 0, 0, 5000, &result, &timedOut);
        return static_cast<BOOL>(result);
    }
    bool wasDisabled = false;
    {
        std::lock_guard lock(R().mutex);
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // True when the state flips: disabled before and now enabled, or enabled before and now
    // disabled. Repeating the current state sends no WM_ENABLE.
    if (wasDisabled == (enable != FALSE)) {
        SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        // Looked up again because the WM_ENABLE handler may have destroyed the window;
        // PublishIfTopLevel accepts null.
        PublishIfTopLevel(Find(hwnd));
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        return FindRemoteWindow(hwnd, &info) && info.enabled ? TRUE : FALSE;
    }
    auto w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return FALSE;
        *rect = info.rect;
        return TRUE;
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

// Windows have no borders or caption here, so the client area is the whole window moved to the
// origin: {10, 20, 110, 70} becomes {0, 0, 100, 50}.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    RECT r;
    if (!rect || !GetWindowRect(hwnd, &r)) return FALSE;
    *rect = RECT{0, 0, RectWidth(r), RectHeight(r)};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    std::shared_ptr<WindowData> w;
    RECT before, after;
    {
        std::lock_guard lock(R().mutex);
        w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        before = w->rect;
        after = before;
        // A move keeps the old size, and the resize then builds on the new corner, so the order
        // matters. {10, 20, 110, 70} moved to 50, 60 is {50, 60, 150, 110}; sized 200 by 100 it
        // becomes {50, 60, 250, 160}.
        if (!(flags & SWP_NOMOVE)) {
            after.left = x;
            after.top = y;
            after.right = x + RectWidth(before);
            after.bottom = y + RectHeight(before);
        }
        if (!(flags & SWP_NOSIZE)) {
            after.right = after.left + cx;
            after.bottom = after.top + cy;
        }
        w->rect = after;
        // No stacking order is kept. The two special values just switch the topmost style bit, and
        // other insertAfter handles have no effect.
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    // The messages follow real changes, not the flags: moving a window to where it already is
    // sends nothing. They go out after the unlock, with the new rectangle already stored, so a
    // handler that calls GetWindowRect sees it.
    if (after.left != before.left || after.top != before.top)
        SendMessageA(hwnd, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(after.left), static_cast<WORD>(after.top)));
    if (RectWidth(after) != RectWidth(before) || RectHeight(after) != RectHeight(before))
        SendMessageA(
            hwnd, WM_SIZE, 0,
            MAKELPARAM(static_cast<WORD>(RectWidth(after)), static_cast<WORD>(RectHeight(after))));
    // SW_SHOWNA shows the window without making it the foreground window.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    PublishIfTopLevel(w);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// For a local window this records the handle and sends no activation message.
BOOL SetForegroundWindow(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) {
        LRESULT result = 0;
        bool timedOut = false;
        return RemoteCall(hwnd, RemoteOp::Foreground, 0, 0, 0, 5000, &result, &timedOut) && result
                   ? TRUE
                   : FALSE;
    }
    std::lock_guard lock(R().mutex);
    if (!FindLocked(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    R().foreground = hwnd;
    return TRUE;
}

HWND GetForegroundWindow() {
    std::lock_guard lock(R().mutex);
    return R().foreground;
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetForegroundWindow(hwnd);
}

BOOL AllowSetForegroundWindow(DWORD) {
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    HWND previous;
    {
        std::lock_guard lock(R().mutex);
        if (hwnd && !FindLocked(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The focus is one value for the whole process. It is changed before the messages go out,
        // so GetFocus inside WM_KILLFOCUS already returns the new window. Null clears the focus,
        // and setting the same window again sends nothing.
        previous = R().focus;
        R().focus = hwnd;
    }
    if (previous && previous != hwnd)
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && previous != hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus() {
    std::lock_guard lock(R().mutex);
    return R().focus;
}

// Painting has no pixels here; these only confirm the window exists.
BOOL InvalidateRect(HWND hwnd, LPCRECT, BOOL) {
    // Null stands for all windows and needs no lookup.
    return hwnd == nullptr || IsWindow(hwnd);
}
BOOL UpdateWindow(HWND hwnd) {
    return IsWindow(hwnd);
}
BOOL RedrawWindow(HWND hwnd, LPCRECT, void*, UINT) {
    return hwnd == nullptr || IsWindow(hwnd);
}

HWND GetParent(HWND hwnd) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(child);
    if (!w || (newParent && !FindLocked(newParent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The previous parent is null for a top-level window, so a null result is not by itself a
    // failure. WS_CHILD is kept in step with whether there is a parent.
    HWND previous = w->parent;
    w->parent = newParent;
    if (newParent)
        w->style |= WS_CHILD;
    else
        w->style &= ~WS_CHILD;
    return previous;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_CHILD) {
        std::shared_ptr<WindowData> first;
        // The map is unordered, so the child with the lowest seq, the oldest one, is taken as the
        // first.
        for (auto& [h, other] : R().windows)
            if (other->parent == hwnd && (!first || other->seq < first->seq)) first = other;
        return first ? first->hwnd : nullptr;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

// Searches direct children only. Ids should be unique among siblings, because with duplicates the
// map's order decides which one is returned.
HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard lock(R().mutex);
    for (auto& [h, other] : R().windows)
        if (other->parent == dialog && other->id == id && !other->destroying) return h;
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto w = Find(hwnd);
    return w ? w->id : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(w->proc);
            // Takes effect with the next message, since CallProc reads the procedure anew for each
            // call. The old one is returned so that a subclass can pass messages on with
            // CallWindowProcA.
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HWNDPARENT:  // the owner of a top-level window
            previous = reinterpret_cast<LONG_PTR>(w->owner);
            w->owner = reinterpret_cast<HWND>(value);
            break;
        case GWLP_ID:
            previous = w->id;
            w->id = static_cast<int>(value);
            break;
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(w->style);
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            previous = w->userData;
            w->userData = value;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
    // A previous value of 0 looks just like a failure, so the error is cleared on success and the
    // caller can tell them apart with GetLastError.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int bufferSize) {
    std::string name;
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return 0;
        name = info.className;
    } else {
        auto w = Find(hwnd);
        if (!w) return 0;
        name = w->className;
    }
    if (!buffer || bufferSize <= 0) return 0;
    const size_t n = std::min<size_t>(name.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    const std::string cls = Lower(className);
    // Class names compare without case, titles exactly, and a null argument matches anything.
    // Windows of this process are tried before remote ones.
    auto matches = [&](const RemoteWindowInfo& info) {
        return (!className || Lower(info.className.c_str()) == cls) &&
               (!windowName || info.title == windowName);
    };
    for (auto& info : LocalTopLevelWindows())
        if (matches(info)) return info.hwnd;
    for (auto& info : ListRemoteWindows())
        if (matches(info)) return info.hwnd;
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
    if (!callback) return FALSE;
    // Walks a copy of the list with the mutex free, so the callback may create or destroy windows.
    // A handle from the copy can be gone by the time its turn comes.
    for (auto& info : LocalTopLevelWindows())
        if (!callback(info.hwnd, lParam)) return TRUE;
    for (auto& info : ListRemoteWindows())
        if (!callback(info.hwnd, lParam)) return TRUE;
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    if (IsRemoteHandle(hwnd)) {
        RemoteWindowInfo info;
        if (!FindRemoteWindow(hwnd, &info)) return 0;
        if (processId) *processId = info.processId;
        return info.threadId;
    }
    auto w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
}

// ---- Messages ----
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a window this becomes a thread message to the caller itself; a loop with a window
    // filter will not receive it.
    if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
    if (IsRemoteHandle(hwnd)) {
        LRESULT result = 0;
        bool timedOut = false;
        if (message == WM_COPYDATA) {
            QX_LOG("WM_COPYDATA must be sent, not posted.");
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (RemoteCall(hwnd, RemoteOp::Post, message, wParam, lParam, 5000, &result, &timedOut) &&
            result)
            return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w || w->destroying || !PostLocal(w, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(R().mutex);
    // Only the calling thread's queue can be made here, as it lives in thread_local storage.
    // Another thread must already have one, or the post fails.
    if (threadId == GetCurrentThreadId())
        CurrentQueueLocked();  // posting to ourselves makes the queue
    auto it = R().queues.find(threadId);
    if (it == R().queues.end() || !it->second->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(GetClock()->NowMs());
    it->second->posted.push_back(msg);
    it->second->cv.notify_all();
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemoteHandle(hwnd)) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
        return static_cast<LRESULT>(result);
    }
    bool ok = false;
    // A failed send returns 0, the same as a procedure answering 0. SendMessageTimeoutA is the
    // form that tells the two apart.
    return SendLocal(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &ok);
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result) {
    LRESULT value = 0;
    bool ok = false;
    if (IsRemoteHandle(hwnd)) {
        bool timedOut = false;
        ok =
            RemoteCall(hwnd, RemoteOp::Send, message, wParam, lParam, timeoutMs, &value, &timedOut);
        if (!ok) SetLastError(timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    } else {
        value = SendLocal(hwnd, message, wParam, lParam, flags, timeoutMs, &ok);
    }
    // On failure the result is set to 0, so the caller does not read an old value; the return
    // value carries success.
    if (result) *result = ok ? static_cast<DWORD_PTR>(value) : 0;
    return ok ? 1 : 0;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto key = Lower(name);
    std::lock_guard lock(R().mutex);
    auto it = R().registeredMessages.find(key);
    // The same name, in any case, gets the same number again.
    if (it != R().registeredMessages.end()) return it->second;
    // Derived from the name, so the product's processes agree on the number.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    // Keeps the number within 0xC000 to 0xFFFF: the hash 0x12345678 leaves the remainder 0x1678
    // and gives 0xD678. A number already taken moves on to the next, wrapping from 0xFFFF to
    // 0xC000.
    UINT number = 0xC000 + hash % 0x4000;
    while (R().registeredNumbers.count(number)) number = 0xC000 + (number - 0xC000 + 1) % 0x4000;
    R().registeredMessages[key] = number;
    R().registeredNumbers[number] = key;
    return number;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        // Neither 0 nor 1, so a loop that tests just for non-zero would run forever on this error;
        // RunMessageLoop checks for it.
        return -1;
    }
    Fetch(msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    return Fetch(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) ? TRUE
                                                                                         : FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}  // no keyboard input here

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a callback bypasses the window procedure, which also lets thread timers without
    // a window work.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) {
        if (msg->message == TaskMessage() && msg->lParam) {
            // Takes ownership, so the function is freed even if it throws. A task message must be
            // dispatched exactly once: a copied MSG holds the same pointer.
            std::unique_ptr<std::function<void()>> task(
                reinterpret_cast<std::function<void()>*>(msg->lParam));
            if (*task) (*task)();
        }
        return 0;
    }
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    std::lock_guard lock(R().mutex);
    auto queue = CurrentQueueLocked();
    // Sets the calling thread's flag only, so the quit ends the loop of this thread. A second call
    // before delivery just replaces the exit code.
    queue->quitPosted = true;
    queue->quitCode = exitCode;
    queue->cv.notify_all();
}

BOOL InSendMessage() {
    // The depth is a counter and not a flag, because a procedure handling one send may run another
    // while it waits or pumps.
    return t_inSendDepth > 0 ? TRUE : FALSE;
}

// ---- Timers ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    const std::uint64_t now = GetClock()->NowMs();
    std::lock_guard lock(R().mutex);
    std::shared_ptr<Queue> queue;
    if (hwnd) {
        auto w = FindLocked(hwnd);
        if (!w || w->destroying || !(queue = w->queue.lock()) || !queue->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        queue = CurrentQueueLocked();
        // The id passed in is ignored for thread timers; the counter starts at 0x7000, and the
        // caller needs the returned value for KillTimer.
        id = R().nextThreadTimerId++;
    }
    auto& timers = queue->timers;
    // Setting an existing timer again replaces it, so its interval starts afresh from now.
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                 timers.end());
    Timer timer;
    timer.hwnd = hwnd;
    timer.id = id;
    timer.elapse = std::max<UINT>(elapseMs, 10);  // Windows' minimum (USER_TIMER_MINIMUM)
    timer.proc = proc;
    // With the minimum applied, an elapse of 0 set at time 5000 is due at 5010.
    timer.due = now + timer.elapse;
    timers.push_back(timer);
    // The owner thread may be asleep until a later due time, or without a limit; the wake makes
    // Fetch take the new timer into account.
    queue->cv.notify_all();
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(R().mutex);
    std::shared_ptr<Queue> queue;
    if (hwnd) {
        auto w = FindLocked(hwnd);
        if (w) queue = w->queue.lock();
    } else {
        // Thread timers can be ended only by the thread that set them, while a window's timer is
        // found through its owner's queue from any thread.
        queue = CurrentQueueLocked();
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& timers = queue->timers;
    const auto before = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                 timers.end());
    // A WM_TIMER already taken from the queue is not recalled; none is queued (they are
    // generated on demand), so nothing else to drop.
    return timers.size() != before ? TRUE : FALSE;
}
