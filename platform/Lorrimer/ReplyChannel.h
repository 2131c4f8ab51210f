#pragma once
// Reply channels of waiting page calls (framework internal). The engine runs the renderer
// inside the browser process, so a channel is an in-process rendezvous: one waiting end (the
// renderer call) and one writing end (the browser body), found by the channel's name, which
// is unique per call ("<function>#<call number>").

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace lorrimer {

struct ReplyChannel {
    std::mutex mutex;            // guards everything below
    std::condition_variable cv;  // notified after the mutex is released
    bool replied = false;
    bool closed = false;              // the waiting end gave up; a reply now reaches nobody
    bool abandoned = false;           // the engine shuts down: the waiting end stops waiting
    unsigned long pumpingWaiter = 0;  // thread id of a waiter whose message loop runs, or 0
    std::string bytes;
};

struct PipeHandle {
    std::string name;
    std::shared_ptr<ReplyChannel> channel;
    bool server = false;
};

// Opens the waiting end of a new channel; null when the name is in use.
PipeHandle* OpenServer(const std::string& name);
// Opens the writing end of a waiting channel; null when nobody waits under that name.
PipeHandle* OpenClient(const std::string& name);
// Waits for the reply; true when it came in time.
bool WaitForReply(PipeHandle* server, std::chrono::milliseconds timeout);

enum class WaitEnd { Replied, TimedOut, EngineStopping };
// Waits for the reply, woken by it or by the engine's shutdown (nothing polls). With pumpUi
// the calling thread's message loop keeps running meanwhile (a caller on the UI thread, where
// the body that replies runs).
WaitEnd AwaitReply(PipeHandle* server, std::chrono::milliseconds timeout, bool pumpUi);
// Writes the reply once; -1 when the handle is not a writing end, a reply was written or the
// waiting end has closed.
int WriteReply(PipeHandle* client, const void* data, unsigned size);
// Closes a handle; closing the waiting end removes the channel.
void Close(PipeHandle* handle);
// A new call number, unique in the process.
unsigned long long NextCallNumber();

}  // namespace lorrimer
