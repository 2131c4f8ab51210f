/*
 * Pairs a waiting call with the one reply meant for it, inside one process. OpenServer registers a
 * channel under its name, OpenClient looks it up, WriteReply stores the bytes and wakes the
 * waiter, and closing the waiting end takes the name out again. The registry lock and a channel's
 * lock are never held together here, so they need no order between them. Engine shutdown marks the
 * registered channels as abandoned and wakes their waiters.
 */
#include "Lorrimer/ReplyChannel.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include "Anvelle/Logger.h"
#include "cef/EngineShutdown.h"
#include "win32/MessageLoop.h"
#include "win32/Sync.h"

namespace lorrimer {
namespace {
std::mutex g_mutex;
// Guarded by g_mutex. Handles share ownership, so a channel outlives its removal from this map.
std::map<std::string, std::shared_ptr<ReplyChannel>> g_channels;
std::atomic<unsigned long long> g_callNumber{0};

// Wakes a channel's waiter; called after the change it should see, without the channel lock.
void Wake(ReplyChannel& channel, unsigned long pumpingWaiter) {
    // A pumping waiter sleeps in its message loop rather than on cv, so it needs a wake through
    // its queue as well.
    channel.cv.notify_all();
    if (pumpingWaiter) win32::WakeMessageQueue(static_cast<DWORD>(pumpingWaiter));
}

// The engine shuts down: every waiting end stops waiting, since the thread it holds (the
// renderer's) is about to be stopped. Channels opened later see ShutdownStarted().
void AbandonWaits() {
    std::vector<std::shared_ptr<ReplyChannel>> channels;
    {
        // Copies the pointers so the channel locks are taken after g_mutex is released, and a
        // concurrent Close cannot destroy a channel in use.
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto& [name, channel] : g_channels) channels.push_back(channel);
    }
    for (auto& channel : channels) {
        unsigned long waiter;
        {
            std::lock_guard<std::mutex> lock(channel->mutex);
            channel->abandoned = true;
            waiter = channel->pumpingWaiter;
        }
        Wake(*channel, waiter);
    }
}
}  // namespace

unsigned long long NextCallNumber() {
    return ++g_callNumber;
}

PipeHandle* OpenServer(const std::string& name) {
    static std::once_flag listening;
    std::call_once(listening, [] { cef_engine::AddShutdownListener(&AbandonWaits); });
    std::lock_guard<std::mutex> lock(g_mutex);
    // An unknown name gives an empty slot here; a filled one means the name is taken.
    auto& slot = g_channels[name];
    if (slot) {
        QX_LOG("ERROR: reply channel %s is already open.", name.c_str());
        return nullptr;
    }
    slot = std::make_shared<ReplyChannel>();
    // Checked under g_mutex, which AbandonWaits takes after the flag is set: a channel opened
    // while the engine shuts down is either abandoned there or sees the flag here.
    slot->abandoned = cef_engine::ShutdownStarted();
    return new PipeHandle{name, slot, true};
}

PipeHandle* OpenClient(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_channels.find(name);
    if (it == g_channels.end()) return nullptr;
    // The writer keeps the channel alive, so a late WriteReply can still lock it and find it
    // closed.
    return new PipeHandle{name, it->second, false};
}

bool WaitForReply(PipeHandle* server, std::chrono::milliseconds timeout) {
    if (!server || !server->server) return false;
    auto& channel = *server->channel;
    std::unique_lock<std::mutex> lock(channel.mutex);
    // The predicate covers a reply written before the wait began, as well as spurious wakeups.
    return channel.cv.wait_for(lock, timeout, [&] { return channel.replied; });
}

WaitEnd AwaitReply(PipeHandle* server, std::chrono::milliseconds timeout, bool pumpUi) {
    if (!server || !server->server) return WaitEnd::TimedOut;
    auto& channel = *server->channel;
    // Reads the flags, so the channel lock must be held. A reply wins over a shutdown that came as
    // well.
    auto end = [&] {
        return channel.replied     ? WaitEnd::Replied
               : channel.abandoned ? WaitEnd::EngineStopping
                                   : WaitEnd::TimedOut;
    };
    if (!pumpUi) {
        std::unique_lock<std::mutex> lock(channel.mutex);
        channel.cv.wait_for(lock, timeout, [&] { return channel.replied || channel.abandoned; });
        return end();
    }
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.pumpingWaiter = GetCurrentThreadId();
    }
    // The condition holds the lock just for its check, so a body that this loop runs on the same
    // thread can call WriteReply without deadlock. A negative timeout becomes 0; cast directly, -5
    // would turn into 4294967291 ms.
    win32::PumpUntil(
        [&] {
            std::lock_guard<std::mutex> lock(channel.mutex);
            return channel.replied || channel.abandoned;
        },
        static_cast<DWORD>(std::max<long long>(0, timeout.count())));
    std::lock_guard<std::mutex> lock(channel.mutex);
    // From here on a writer no longer wakes this thread's queue. The result is taken from the
    // flags, so a reply that lands just after the loop timed out still counts.
    channel.pumpingWaiter = 0;
    return end();
}

int WriteReply(PipeHandle* client, const void* data, unsigned size) {
    if (!client || client->server) return -1;
    auto& channel = *client->channel;
    unsigned long waiter = 0;
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        if (channel.closed) {
            QX_LOG("ERROR: the reply on %s was refused: the caller no longer waits.",
                   client->name.c_str());
            return -1;
        }
        if (channel.replied) {
            QX_LOG("ERROR: a second reply on %s was refused.", client->name.c_str());
            return -1;
        }
        // Null data is stored as an empty reply, which still ends the wait.
        channel.bytes.assign(static_cast<const char*>(data), data ? size : 0);
        channel.replied = true;
        waiter = channel.pumpingWaiter;
    }
    Wake(channel, waiter);
    return static_cast<int>(size);
}

void Close(PipeHandle* handle) {
    if (!handle) return;
    if (handle->server) {
        {
            std::lock_guard<std::mutex> lock(handle->channel->mutex);
            // Set before the name is removed, so a writer that already holds a handle is refused
            // too.
            handle->channel->closed = true;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_channels.find(handle->name);
        // Erases the entry only if it still refers to this handle's own channel.
        if (it != g_channels.end() && it->second == handle->channel) g_channels.erase(it);
    }
    delete handle;
}

}  // namespace lorrimer
