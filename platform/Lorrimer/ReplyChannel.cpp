#include "Lorrimer/ReplyChannel.h"

#include <atomic>
#include <map>

#include "Anvelle/Logger.h"

namespace lorrimer {
namespace {
std::mutex g_mutex;
std::map<std::string, std::shared_ptr<ReplyChannel>> g_channels;
std::atomic<unsigned long long> g_callNumber{0};
}  // namespace

unsigned long long NextCallNumber() { return ++g_callNumber; }

PipeHandle* OpenServer(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& slot = g_channels[name];
    if (slot) {
        QX_LOG("ERROR: reply channel %s is already open.", name.c_str());
        return nullptr;
    }
    slot = std::make_shared<ReplyChannel>();
    return new PipeHandle{name, slot, true};
}

PipeHandle* OpenClient(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_channels.find(name);
    if (it == g_channels.end()) return nullptr;
    return new PipeHandle{name, it->second, false};
}

bool WaitForReply(PipeHandle* server, std::chrono::milliseconds timeout) {
    if (!server || !server->server) return false;
    auto& channel = *server->channel;
    std::unique_lock<std::mutex> lock(channel.mutex);
    return channel.cv.wait_for(lock, timeout, [&] { return channel.replied; });
}

int WriteReply(PipeHandle* client, const void* data, unsigned size) {
    if (!client || client->server) return -1;
    auto& channel = *client->channel;
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        if (channel.closed) {
            QX_LOG("ERROR: the reply on %s was refused: the caller no longer waits.", client->name.c_str());
            return -1;
        }
        if (channel.replied) {
            QX_LOG("ERROR: a second reply on %s was refused.", client->name.c_str());
            return -1;
        }
        channel.bytes.assign(static_cast<const char*>(data), data ? size : 0);
        channel.replied = true;
    }
    channel.cv.notify_all();
    return static_cast<int>(size);
}

void Close(PipeHandle* handle) {
    if (!handle) return;
    if (handle->server) {
        {
            std::lock_guard<std::mutex> lock(handle->channel->mutex);
            handle->channel->closed = true;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_channels.find(handle->name);
        if (it != g_channels.end() && it->second == handle->channel) g_channels.erase(it);
    }
    delete handle;
}

}  // namespace lorrimer
