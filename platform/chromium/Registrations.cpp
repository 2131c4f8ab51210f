// The registered hosts of the station and what Chromium pauses for them (Fetch.enable).

#include "chromium/ChromiumEngine.h"

#include "cef/EngineUrl.h"
#include "cef/ObservedRequests.h"
#include "chromium/NetworkPermissions.h"

namespace chromium_engine {

Json::Value ChromiumEngine::FetchEnable() {
    // The paused requests, and the authentication Chromium asks for them (answered by the
    // client's request handler instead of Chromium's own prompt).
    Json::Value enable;
    enable["patterns"] = FetchPatterns();
    enable["handleAuthRequests"] = true;
    return enable;
}

Json::Value ChromiumEngine::FetchPatterns() {
    Json::Value patterns(Json::arrayValue);
    for (auto& key : m_schemes.Keys()) {
        // Chromium lets only http(s) requests be paused; the station serves https only.
        if (key.first != "https") continue;
        Json::Value pattern;
        pattern["urlPattern"] =
            "https://" + (key.second.empty() ? std::string("*") : key.second) + "/*";
        pattern["requestStage"] = "Request";
        patterns.append(pattern);
    }
    // Outside hosts the client watches (ObservedRequests.h): paused at both stages; only they
    // are, and only while there are some.
    for (const std::string& host : CefGetObservedRequestHosts()) {
        for (const char* scheme : {"https://", "http://"})
            for (const char* after : {"/*", ":*"})
                for (const char* stage : {"Request", "Response"}) {
                    Json::Value pattern;
                    pattern["urlPattern"] = scheme + host + after;
                    pattern["requestStage"] = stage;
                    patterns.append(pattern);
                }
    }
    Json::Value files;
    files["urlPattern"] = "file:*";
    patterns.append(files);
    // Every request at its start: a main-frame navigation a frame of another site asked for
    // can be refused, credentials the client gave go where they belong, and a server's
    // challenge comes to the engine (Chromium announces it only for a request paused here; any
    // other gets Chromium's own prompt and cache, AuthRequests.cpp). The others go on.
    Json::Value all;
    all["urlPattern"] = "*";
    all["requestStage"] = "Request";
    patterns.append(all);
    // The responses of documents, so that a document that fails is reported with its error
    // and a challenge of a page's address is the client's to answer.
    Json::Value documents;
    documents["urlPattern"] = "*";
    documents["resourceType"] = "Document";
    documents["requestStage"] = "Response";
    patterns.append(documents);
    return patterns;
}

bool ChromiumEngine::RegisterSchemeHandlerFactory(const CefString& scheme, const CefString& domain,
                                                  CefRefPtr<CefSchemeHandlerFactory> factory) {
    if (!m_schemes.Register(scheme.ToString(), domain.ToString(), factory)) return false;
    const std::string lowerScheme = cef_engine::LowerAscii(scheme.ToString());
    if (lowerScheme == "https" && !domain.empty())
        SetLoopbackAccess(m_pipe, "https://" + cef_engine::LowerAscii(domain.ToString()),
                          factory != nullptr);
    if (lowerScheme != "https")
        Log("WARNING: " + lowerScheme + "://" + cef_engine::LowerAscii(domain.ToString()) +
            " cannot be served through Chromium (only https requests can be intercepted).");
    std::vector<std::string> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [session, browser] : m_sessions) sessions.push_back(session);
    }
    const Json::Value enable = FetchEnable();
    for (auto& session : sessions) m_pipe.Send("Fetch.enable", enable, session);
    return true;
}

void ChromiumEngine::ResendFetchPatterns() {
    std::vector<std::string> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [session, browser] : m_sessions) sessions.push_back(session);
    }
    const Json::Value enable = FetchEnable();
    for (auto& session : sessions) m_pipe.Send("Fetch.enable", enable, session);
}

bool ChromiumEngine::ClearSchemeHandlerFactories() {
    for (auto& key : m_schemes.Keys())
        if (key.first == "https" && !key.second.empty())
            SetLoopbackAccess(m_pipe, "https://" + key.second, false);
    m_schemes.TakeAll();
    RegisterSchemeHandlerFactory("https", "", nullptr);  // re-sends the patterns
    return true;
}

}  // namespace chromium_engine
