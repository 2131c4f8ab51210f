#pragma once
// The documents' script contexts as Chromium reports them (Runtime.executionContextCreated,
// ...Destroyed, ...Cleared): which frame and origin a context id of a session stands for. A
// binding call names only its context id; the frame and origin it came from are looked up here,
// so nothing the page writes can claim another frame or origin. Beside each frame's page (default)
// context, the contexts of the isolated worlds the station names are kept apart: the page's own
// script cannot enter them, and a call from one is told from a call from the page.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <json/json.h>

namespace chromium_engine {

struct CallingContext {
    std::string frameId;
    std::string origin;  // "https://host[:port]", as Chromium names the context's origin
    std::string world;   // empty: the page's own world; else the isolated world's name
};

class ExecutionContexts {
public:
    // The events of one session (reader thread); other Runtime events are ignored.
    void OnEvent(const std::string& sessionId, const std::string& method,
                 const Json::Value& params);
    // The default (page) context of a frame only: other worlds have no page functions.
    bool Find(const std::string& sessionId, int contextId, CallingContext& out);
    // A context of the named isolated world only.
    bool FindIsolated(const std::string& sessionId, int contextId, const std::string& world,
                      CallingContext& out);
    void DropSession(const std::string& sessionId);

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, int>, CallingContext> m_contexts;
};

}  // namespace chromium_engine
