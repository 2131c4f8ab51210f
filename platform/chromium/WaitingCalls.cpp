/*
 * Decides, under one mutex, which arrival of a numbered call runs it and where its answer goes. A
 * claim from the binding or from a request moves the document's latest number forward, and the
 * winner runs the body and then calls Finish. Finish stores the answer for a later request and
 * hands back the parked replies, which the caller invokes outside the lock. The slot workers are a
 * separate table under the same mutex.
 */
#include "chromium/WaitingCalls.h"

namespace chromium_engine {

bool WaitingCalls::ClaimFromBinding(const std::string& token, int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Document& document = m_documents[token];
    // A new document starts at latest 0, so call numbers must start at 1. If a request has already
    // claimed call 5, the binding's late 5 is refused here, as is a 4.
    if (id <= document.latest) return false;
    document.latest = id;
    document.running = true;
    document.answer = Json::Value();
    document.parked.clear();
    return true;
}

WaitingCalls::FromRequest WaitingCalls::ClaimFromRequest(const std::string& token, int64_t id,
                                                         Reply reply, Json::Value& answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Document& document = m_documents[token];
    if (id < document.latest) return FromRequest::kStale;
    // Same number, second arrival: an ended run gives its stored answer at once, and one still
    // going keeps the reply for Finish.
    if (id == document.latest) {
        if (!document.running) {
            answer = document.answer;
            return FromRequest::kAnswered;
        }
        document.parked.push_back(std::move(reply));
        return FromRequest::kParked;
    }
    document.latest = id;
    document.running = true;
    document.answer = Json::Value();
    document.parked.clear();
    // The runner's own reply is parked too, so Finish returns it together with those of repeated
    // requests.
    document.parked.push_back(std::move(reply));
    return FromRequest::kRun;
}

std::vector<WaitingCalls::Reply> WaitingCalls::Finish(const std::string& token, int64_t id,
                                                      const Json::Value& body, bool& toSlot) {
    toSlot = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.find(token);
    // A newer claim makes an older run's result void: with latest at 6, Finish for 5 returns
    // nothing and leaves toSlot false.
    if (it == m_documents.end() || it->second.latest != id) return {};
    Document& document = it->second;
    document.running = false;
    document.answer = body;
    std::vector<Reply> replies;
    replies.swap(document.parked);
    toSlot = replies.empty();
    return replies;
}

void WaitingCalls::Forget(const std::string& token) {
    Document gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_documents.find(token);
        if (it == m_documents.end()) return;
        gone = std::move(it->second);
        m_documents.erase(it);
    }
    // The parked replies end here, outside the lock: each fails its request as it goes.
}

size_t WaitingCalls::Parked(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.find(token);
    return it == m_documents.end() ? 0 : it->second.parked.size();
}

void WaitingCalls::WorkerAttached(const std::string& sessionId, const std::string& slot,
                                  const std::string& frameId, const std::string& origin) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers[sessionId] = {slot, frameId, origin};
}

void WaitingCalls::WorkerDetached(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers.erase(sessionId);
}

std::string WaitingCalls::WorkerFor(const std::string& slot, const std::string& frameId,
                                    const std::string& origin) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Slot, frame and origin must all match; a worker with the same slot name in another frame is
    // passed over.
    for (auto& [session, worker] : m_workers)
        if (worker.slot == slot && worker.frameId == frameId && worker.origin == origin)
            return session;
    return {};
}

}  // namespace chromium_engine
