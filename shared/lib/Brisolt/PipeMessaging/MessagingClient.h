#pragma once
// The process-wide client of one helper pipe. Pipe is a description type with
//   enum Request : std::uint8_t {...};  static constexpr const char* kPipeName;
//   static constexpr int kServerApp;    (the QxApps program that serves it)
// Requests of every thread are serialised by one process-wide lock, so each request's send
// and reply read happen together. Destroy (at exit) ends the client: later requests report
// the failed check "client" and get no reply.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Anvelle/ThreadPool.h"
#include "Anvelle/Verify.h"
#include "shared/lib/Brisolt/PipeMessaging/PipeMessaging.h"

template <typename Pipe>
class MessagingClient {
public:
    using Request = typename Pipe::Request;
    using Client = PipeMessagingClient<Request>;

    // The client, made on first use; null once destroyed.
    static std::shared_ptr<Client> GetClientInstance() {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        State& state = Instance();
        if (!state.client && !state.destroyed)
            state.client = std::make_shared<Client>(Pipe::kPipeName, Pipe::kServerApp);
        return state.client;
    }

    static void Destroy() {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        Instance().client.reset();
        Instance().destroyed = true;
    }

    static std::optional<std::vector<std::uint8_t>> RequestData(
        Request request, const std::vector<std::uint8_t>& payload) {
        std::lock_guard<std::mutex> lock(RequestMutex());
        const std::shared_ptr<Client> client = GetClientInstance();
        if (!client) {
            QxhVerifyFail("client", __FILE__, __LINE__, nullptr);
            return std::nullopt;
        }
        return client->RequestData(request, payload);
    }
    // A text travels with its terminating NUL (as a terminated text is sent), so even the
    // empty text of a request without arguments makes a frame.
    static std::optional<std::vector<std::uint8_t>> RequestData(Request request,
                                                                const std::string& payload) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.c_str());
        return RequestData(request, std::vector<std::uint8_t>(bytes, bytes + payload.size() + 1));
    }
    // The reply as text; nothing when there is no reply or it is empty.
    static std::optional<std::string> RequestString(Request request, const std::string& payload) {
        const auto reply = RequestData(request, payload);
        if (!reply || reply->empty()) return std::nullopt;
        return std::string(reply->begin(), reply->end());
    }

    // Sends on the process thread pool and drops the reply; false when it cannot be queued.
    static bool SendCommandAsync(Request request, std::vector<std::uint8_t> bytes) {
        return ThreadPool::AddToThreadPool(
            [request, bytes = std::move(bytes)] { RequestData(request, bytes); });
    }

private:
    struct State {
        std::shared_ptr<Client> client;
        bool destroyed = false;
    };
    // Never destroyed: SendCommandAsync's tasks run on the process pool, whose workers may
    // still be sending while the process exits (Destroy is how the client ends).
    static State& Instance() {
        static State* state = new State;
        return *state;
    }
    static std::mutex& InstanceMutex() {
        static std::mutex* mutex = new std::mutex;
        return *mutex;
    }
    static std::mutex& RequestMutex() {
        static std::mutex* mutex = new std::mutex;
        return *mutex;
    }
};
