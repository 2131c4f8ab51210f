/*
 * Carries messages between threads and hands them to window procedures. A post is copied into the
 * queue of the window's thread and the caller goes on; a send to another thread queues a shared
 * record and blocks until the owner has run it or the time is up. The owner picks up both in
 * Fetch, which GetMessageA and PeekMessageA share, and DispatchMessageA then calls the procedure,
 * timer callback or posted task. One registry mutex guards the queues and the window table, and it
 * is released before a handler runs. Handles that belong to another process go through RemoteCall
 * instead.
 */
#include "win32/Messages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "Anvelle/Logger.h"
#include "win32/Clock.h"
#include "win32/RemoteWindows.h"
#include "win32/WindowRegistry.h"

namespace win32 {
namespace {

using namespace detail;
using SteadyTime = std::chrono::steady_clock;

// A counter rather than a flag, since the handler of one send may wait in a send of its own and
// run another incoming one meanwhile. Same-thread sends are direct calls and do not raise it.
thread_local int t_inSendDepth = 0;
// The sender recorded for posts and sends made by this thread (0: this process).
thread_local DWORD t_postingAs = 0;
// The sender of the message this thread is handling (0: this process).
thread_local DWORD t_handlingFrom = 0;

// Makes the sender of the message being handled readable for the handler's duration
// (restored afterwards: handlers nest through sends).
class HandlingScope {
public:
    explicit HandlingScope(DWORD processId) : m_saved(t_handlingFrom) {
        t_handlingFrom = processId;
    }
    ~HandlingScope() { t_handlingFrom = m_saved; }

private:
    DWORD m_saved;
};

// Runs one incoming send; called with the lock held, releases it around the call.
void RunSentLocked(std::unique_lock<std::mutex>& lock, Queue& queue) {
    // The record leaves the queue and turns Running before the lock is dropped, so a fetch nested
    // in the handler cannot run it a second time, and a sender that times out can tell it has
    // already started.
    auto sent = queue.sends.front();
    queue.sends.pop_front();
    sent->state = SentMessage::State::Running;
    // The window may have been destroyed while the send was queued. The procedure is then skipped,
    // and `failed` makes the sender report an invalid window.
    const bool windowAlive = FindLocked(sent->hwnd) != nullptr;
    lock.unlock();
    LRESULT result = 0;
    if (windowAlive) {
        ++t_inSendDepth;
        HandlingScope from(sent->senderProcessId);
        result = CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        --t_inSendDepth;
    }
    lock.lock();
    // Result and failure are stored under the same lock as Done, because the sender reads both as
    // soon as it sees that state.
    sent->result = result;
    sent->failed = !windowAlive;
    sent->state = SentMessage::State::Done;
    auto sender = sent->sender;
    lock.unlock();
    Notify(sender);
    lock.lock();
}

// The filter -1 takes only messages without a window, null takes all, and a window takes just its
// own, so thread messages stay queued meanwhile. The range includes both ends, and 0 with 0 means
// no range.
bool Matches(HWND filter, UINT min, UINT max, HWND hwnd, UINT message) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (hwnd) return false;
    } else if (filter && filter != hwnd) {
        return false;
    }
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

// A WM_PAINT for the first invalidated window of the queue that the filter takes. Windows
// destroyed since are forgotten. Taking the message validates the window: a handler that draws
// nothing (no BeginPaint here) is not asked again until the next invalidation.
bool TakePaintLocked(Queue& queue, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    for (auto it = queue.paints.begin(); it != queue.paints.end();) {
        if (!FindLocked(*it)) {
            // erase returns the next entry, so the loop must not advance as well.
            it = queue.paints.erase(it);
            continue;
        }
        if (!Matches(filter, min, max, *it, WM_PAINT)) {
            ++it;
            continue;
        }
        *out = MSG{};
        out->hwnd = *it;
        out->message = WM_PAINT;
        if (remove) queue.paints.erase(it);
        return true;
    }
    return false;
}

// The heart of GetMessage/PeekMessage.
bool Fetch(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    std::unique_lock lock(R().mutex);
    auto queue = CurrentQueueLocked();
    for (;;) {
        // Sends come first and ignore the filter; they run right here and are not returned to the
        // caller. RunSentLocked drops the lock while the handler runs, so the whole queue is
        // examined afresh afterwards.
        if (!queue->sends.empty()) {
            RunSentLocked(lock, *queue);
            continue;
        }
        // The oldest match wins. Messages that the filter refuses keep their place and order.
        for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
            if (Matches(filter, min, max, it->hwnd, it->message)) {
                *out = *it;
                if (remove) queue->posted.erase(it);
                return true;
            }
        }
        // Quit is a flag, not a queue entry, so it comes out only after the matching posted
        // messages. The window filter does not hold it back, but a message range without WM_QUIT
        // does.
        if (queue->quitPosted && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(queue->quitCode);
            if (remove) queue->quitPosted = false;
            return true;
        }
        if (TakePaintLocked(*queue, out, filter, min, max, remove)) return true;
        const auto clock = GetClock();
        const std::uint64_t now = clock->NowMs();
        // Stays at the maximum when no timer passes the filter, which below means waiting without
        // a time limit.
        std::uint64_t nextDue = UINT64_MAX;
        for (auto& timer : queue->timers) {
            if (!Matches(filter, min, max, timer.hwnd, WM_TIMER)) continue;
            if (timer.due <= now) {
                *out = MSG{};
                out->hwnd = timer.hwnd;
                out->message = WM_TIMER;
                out->wParam = timer.id;
                out->lParam = reinterpret_cast<LPARAM>(timer.proc);
                out->time = static_cast<DWORD>(now);
                // The next tick counts from now, not from the missed due time, so late ticks
                // merge: with elapse 100 and due 1000, a fetch at 1350 gives one WM_TIMER and sets
                // due to 1450. The minimum of 1 keeps a zero interval from being due again within
                // the same millisecond.
                if (remove) timer.due = now + std::max<UINT>(timer.elapse, 1);
                return true;
            }
            nextDue = std::min(nextDue, timer.due);
        }
        if (!wait) return false;
        // A fetch that does not wait has returned by now and leaves the flag set, which lets
        // PumpUntil see a wake that arrived while it was pumping.
        if (queue->woken) {  // someone asked this thread to look again
            queue->woken = false;
            continue;
        }
        if (nextDue == UINT64_MAX) {
            queue->cv.wait(lock);
        } else {
            // The maximum means that real time will not bring the timer due (a manual clock), so
            // only a notification can end the wait.
            const auto real = clock->RealTimeUntil(nextDue);
            if (real == std::chrono::milliseconds::max())
                queue->cv.wait(lock);
            else
                queue->cv.wait_for(lock, real);
        }
    }
}

// Queues the message (lock held); returns the queue to notify once the lock is released.
std::shared_ptr<Queue> PostLocalLocked(const std::shared_ptr<WindowData>& w, UINT message,
                                       WPARAM wParam, LPARAM lParam) {
    // The window does not keep its thread's queue alive, so the queue may be gone or marked dead;
    // the null return tells PostMessageA to fail.
    auto queue = w->queue.lock();
    if (!queue || !queue->alive) return nullptr;
    MSG msg;
    msg.hwnd = w->hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(GetClock()->NowMs());
    msg.senderProcessId = t_postingAs;
    queue->posted.push_back(msg);
    return queue;
}

// Cross-thread or same-thread send to a local window. *ok false on failure or time-out.
LRESULT SendLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                  DWORD timeoutMs, bool* ok, std::shared_ptr<const void> payload = nullptr) {
    std::unique_lock lock(R().mutex);
    auto w = FindLocked(hwnd);
    if (!w) {
        *ok = false;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Queuing to ourselves and then waiting would block forever, so the procedure is called
    // directly, with the lock released because it may post or send in turn. No time-out applies on
    // this path.
    if (w->threadId == GetCurrentThreadId()) {
        lock.unlock();
        *ok = true;
        HandlingScope from(t_postingAs);
        return CallProc(hwnd, message, wParam, lParam);
    }
    auto target = w->queue.lock();
    if (!target || !target->alive) {
        *ok = false;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The sender needs a queue of its own, since its condition variable is what signals the
    // completion.
    auto self = CurrentQueueLocked();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    sent->senderProcessId = t_postingAs;
    // The record shares ownership of the payload, so a handler still running after the sender gave
    // up reads live memory.
    sent->payload = std::move(payload);
    target->sends.push_back(sent);
    lock.unlock();
    Notify(target);
    lock.lock();
    const auto deadline = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (sent->state == SentMessage::State::Done) {
            sent->sender.reset();
            *ok = !sent->failed;
            if (sent->failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return sent->result;
        }
        // Serving incoming sends while waiting prevents a deadlock: if thread A sends to B and B's
        // handler sends back to A, A has to run that one before B can finish. SMTO_BLOCK turns
        // this off.
        if (!(flags & SMTO_BLOCK) && !self->sends.empty()) {
            RunSentLocked(lock, *self);
            continue;
        }
        if (timeoutMs == INFINITE) {
            self->cv.wait(lock);
        } else if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout &&
                   sent->state != SentMessage::State::Done) {
            // Only a send that has not started can be withdrawn. A Running one goes on in the
            // owner's thread, and its result is dropped.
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

}  // namespace

DWORD GetMessageSenderProcessId() {
    return t_handlingFrom ? t_handlingFrom : GetCurrentProcessId();
}

// This process is stored as 0, the value that GetMessageSenderProcessId turns back into the
// current id. The old value is kept so that scopes can nest.
ScopedMessageSender::ScopedMessageSender(DWORD processId) : m_saved(t_postingAs) {
    t_postingAs = processId == GetCurrentProcessId() ? 0 : processId;
}

ScopedMessageSender::~ScopedMessageSender() {
    t_postingAs = m_saved;
}

LRESULT SendMessageWithPayload(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT timeoutMs, std::shared_ptr<const void> payload,
                               PDWORD_PTR result) {
    bool ok = false;
    const LRESULT value =
        SendLocal(hwnd, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &ok, std::move(payload));
    // A failed send stores 0 in *result, so a handler's own 0 can be told apart only by the return
    // value.
    if (result) *result = ok ? static_cast<DWORD_PTR>(value) : 0;
    return ok ? 1 : 0;
}

}  // namespace win32

using namespace win32;
using namespace win32::detail;

// ---- Messages ----
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a window this becomes a message to the calling thread itself.
    if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
    if (IsRemoteHandle(hwnd)) {
        LRESULT result = 0;
        bool timedOut = false;
        if (message == WM_COPYDATA) {
            QX_LOG("WM_COPYDATA must be sent, not posted.");
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The post counts only when the call got through and the peer answered non-zero. This path
        // may block the caller for up to 5000 ms, unlike a local post.
        if (RemoteCall(hwnd, RemoteOp::Post, message, wParam, lParam, 5000, &result, &timedOut) &&
            result)
            return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(R().mutex);
        auto w = FindLocked(hwnd);
        // A window in the middle of its destruction refuses new posts, although SendLocal does not
        // check for that.
        if (w && !w->destroying) queue = PostLocalLocked(w, message, wParam, lParam);
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Notify(queue);
    return TRUE;
}

// TRUE means the message is queued and any payload now belongs to the receiver; on FALSE it stays
// with the caller, which is why PostTask deletes its closure then.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(GetClock()->NowMs());
    msg.senderProcessId = t_postingAs;
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(R().mutex);
        if (threadId == GetCurrentThreadId())
            CurrentQueueLocked();  // posting to ourselves makes the queue
        auto it = R().queues.find(threadId);
        if (it == R().queues.end() || !it->second->alive) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return FALSE;
        }
        queue = it->second;
        queue->posted.push_back(msg);
    }
    Notify(queue);
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The remote path reports failure only through the last error; the result is then 0.
    if (IsRemoteHandle(hwnd)) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
        return static_cast<LRESULT>(result);
    }
    bool ok = false;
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
    if (result) *result = ok ? static_cast<DWORD_PTR>(value) : 0;
    return ok ? 1 : 0;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto key = Lower(name);
    // Takes the registry mutex, which is not recursive, so neither this nor the first
    // TaskMessage() call may happen with that lock held.
    std::lock_guard lock(R().mutex);
    auto it = R().registeredMessages.find(key);
    if (it != R().registeredMessages.end()) return it->second;
    // Derived from the name, so the product's processes agree on the number.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    // The remainder keeps the number within 0xC000 to 0xFFFF. A taken number moves on to the next
    // one, and 0xFFFF wraps round to 0xC000.
    UINT number = 0xC000 + hash % 0x4000;
    while (R().registeredNumbers.count(number)) number = 0xC000 + (number - 0xC000 + 1) % 0x4000;
    R().registeredMessages[key] = number;
    R().registeredNumbers[number] = key;
    return number;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Fetch(msg, hwnd, filterMin, filterMax, true, true);
    // The quit message is still filled in, since RunMessageLoop reads the exit code from wParam
    // after the FALSE.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Unlike GetMessageA, this returns TRUE for WM_QUIT too, so a pumping loop must test for it.
// Without PM_REMOVE the message stays, and the next call finds it again.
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
    HandlingScope from(msg->senderProcessId);
    // Checked before the window test below, because a timer with a callback needs no window.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) {
        if (msg->message == TaskMessage() && msg->lParam) {
            // Takes ownership of the closure that PostTask allocated and frees it even if the task
            // throws. A task message must therefore be dispatched only once.
            std::unique_ptr<std::function<void()>> task(
                reinterpret_cast<std::function<void()>*>(msg->lParam));
            if (*task) (*task)();
        }
        return 0;
    }
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(R().mutex);
        queue = CurrentQueueLocked();
        // Calling this again before the quit is fetched replaces the code; one WM_QUIT comes out,
        // with the last one.
        queue->quitPosted = true;
        queue->quitCode = exitCode;
    }
    Notify(queue);
}

BOOL InSendMessage() {
    return t_inSendDepth > 0 ? TRUE : FALSE;
}
