/*
 * Remembers which frame, origin and world each JavaScript context of a session belongs to, so that
 * a context id can be traced back to its caller. Runtime events fill and empty the table, and
 * lookups copy an entry out under the same mutex. An empty world marks a frame's default context.
 */
#include "chromium/ExecutionContexts.h"

namespace chromium_engine {

void ExecutionContexts::OnEvent(const std::string& sessionId, const std::string& method,
                                const Json::Value& params) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (method == "Runtime.executionContextCreated") {
        const Json::Value& context = params["context"];
        const Json::Value& aux = context["auxData"];
        if (!aux["frameId"].isString()) return;
        std::string world;
        if (!aux.get("isDefault", false).asBool()) {
            world = context.get("name", "").asString();
            // An unnamed isolated world is left out: stored with an empty name, it would pass for
            // the page's own context in Find.
            if (aux.get("type", "").asString() != "isolated" || world.empty()) return;
        }
        m_contexts[{sessionId, context["id"].asInt()}] = {
            aux["frameId"].asString(), context.get("origin", "").asString(), world};
    } else if (method == "Runtime.executionContextDestroyed") {
        m_contexts.erase({sessionId, params["executionContextId"].asInt()});
    } else if (method == "Runtime.executionContextsCleared") {
        // Keys sort by session, then id, so the smallest int finds the session's first entry and
        // the loop stops at the next session.
        for (auto it = m_contexts.lower_bound({sessionId, INT32_MIN});
             it != m_contexts.end() && it->first.first == sessionId;)
            it = m_contexts.erase(it);
    }
}

bool ExecutionContexts::Find(const std::string& sessionId, int contextId, CallingContext& out) {
    return FindIsolated(sessionId, contextId, std::string(), out);
}

bool ExecutionContexts::FindIsolated(const std::string& sessionId, int contextId,
                                     const std::string& world, CallingContext& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find({sessionId, contextId});
    // A known id in another world fails too, and out stays untouched.
    if (it == m_contexts.end() || it->second.world != world) return false;
    out = it->second;
    return true;
}

void ExecutionContexts::DropSession(const std::string& sessionId) {
    OnEvent(sessionId, "Runtime.executionContextsCleared", Json::Value());
}

}  // namespace chromium_engine
