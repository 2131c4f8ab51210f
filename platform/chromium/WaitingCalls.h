#pragma once
// Waiting page-function calls that skip the synchronous request. The page hands the call to the
// binding with a call number (counted per document) and watches an answer slot in shared memory
// for a bounded time; the station runs the body and writes the answer into the slot through a
// dedicated worker of the same document, the only place it can write shared memory from. When
// the time runs out, or the answer does not fit, the page sends the same call as a synchronous
// request with its number. A call runs once, whichever way it arrives first: the request takes
// the answer of the run the binding started (waiting for it when it has not ended), and a
// binding call arriving after the request ran it is dropped.
//
// Here: the calls' bookkeeping by document token, and the documents' slot workers (a worker is
// named "wardmere-slot:<slot id>" by the document's script; Chromium reports it with that name,
// the frame that made it and its blob address).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

namespace chromium_engine {

class WaitingCalls {
public:
    // Bytes an answer's JSON text may have to fit in a slot; a larger answer goes by request.
    static constexpr size_t kSlotBytes = 64 * 1024;
    static constexpr char kWorkerPrefix[] = "wardmere-slot:";

    // Hands the answer to a synchronous request waiting for it.
    using Reply = std::function<void(const Json::Value& body)>;

    // The binding brought call `id`: true when this caller is to run it (no earlier arrival of
    // the call, and newer than every call of the document before it).
    bool ClaimFromBinding(const std::string& token, int64_t id);

    enum class FromRequest {
        kRun,       // the call never came by the binding: the caller runs it; reply is parked
        kAnswered,  // its run has ended: `answer` holds its answer
        kParked,    // its run goes on: reply is called when it ends
        kStale,     // an older call than the document's latest: not run, not answered
    };
    FromRequest ClaimFromRequest(const std::string& token, int64_t id, Reply reply,
                                 Json::Value& answer);

    // The run of call `id` ended with `body`: kept for a request that may still come. Returns the
    // replies of the requests waiting for it; toSlot: none waits and the call is the document's
    // latest, so the page may still watch the slot for it.
    std::vector<Reply> Finish(const std::string& token, int64_t id, const Json::Value& body,
                              bool& toSlot);

    // The document has gone: its requests still waiting are dropped (their requests fail).
    void Forget(const std::string& token);
    // Requests waiting for a run of the document.
    size_t Parked(const std::string& token);

    // Slot workers (reader thread for attach and detach).
    void WorkerAttached(const std::string& sessionId, const std::string& slot,
                        const std::string& frameId, const std::string& origin);
    void WorkerDetached(const std::string& sessionId);
    // The session of the slot's worker when it belongs to that frame and origin, else empty.
    std::string WorkerFor(const std::string& slot, const std::string& frameId,
                          const std::string& origin);

private:
    struct Document {
        int64_t latest = 0;  // the newest call claimed
        bool running = false;
        Json::Value answer;  // of `latest`, once its run has ended
        std::vector<Reply> parked;
    };
    struct Worker {
        std::string slot, frameId, origin;
    };

    std::mutex m_mutex;
    std::map<std::string, Document> m_documents;  // by token
    std::map<std::string, Worker> m_workers;      // by session
};

}  // namespace chromium_engine
