// The registered hosts of the station and what Chromium pauses for them (Fetch.enable).

#include "chromium/ChromiumEngine.h"

#include "cef/EngineUrl.h"
#include "cef/ObservedRequests.h"
#include "chromium/AuthExtension.h"
#include "chromium/NetworkPermissions.h"

namespace chromium_engine {

Json::Value ChromiumEngine::FetchEnable() {
    // Chromium's own authentication answers every challenge, through the station's extension
    // (AuthExtension.h), whether or not its request is paused here.
    Json::Value enable;
    enable["patterns"] = FetchPatterns();
    enable["handleAuthRequests"] = false;
    return enable;
}

Json::Value ChromiumEngine::FetchPatterns() {
    // Only what something of the station's needs is paused: a paused request costs a round trip
    // over the pipe, and one with a body carries the whole body in its event (twice), so an
    // upload to a host the station has no business with is never paused. Narrower patterns save
    // nothing more: once a frame's session has any pattern, Chromium routes each of the frame's
    // requests through its interceptor, which hands a body held in memory on once more (an
    // upload of a string or an array of 32 MiB takes about twice as long; a Blob or a file
    // passes as a handle, at no cost). The station's extension adds one more such hop
    // (AuthExtension.h).
    Json::Value patterns(Json::arrayValue);
    const auto pause = [&](const std::string& url, const char* stage, const char* type) {
        Json::Value pattern;
        pattern["urlPattern"] = url;
        pattern["requestStage"] = stage;
        if (type) pattern["resourceType"] = type;
        patterns.append(pattern);
    };
    for (auto& key : m_schemes.Keys()) {
        // Chromium lets only http(s) requests be paused; the station serves https only.
        if (key.first != "https") continue;
        pause("https://" + (key.second.empty() ? std::string("*") : key.second) + "/*", "Request",
              nullptr);
    }
    // Every document at its start, which the client allows or cancels (and a main-frame
    // navigation a frame of another site asked for is refused), and at its response, so that a
    // document that fails is reported with its error.
    pause("*", "Request", "Document");
    pause("*", "Response", "Document");
    // Outside hosts the client watches (ObservedRequests.h), only while there are some: what the
    // client may send elsewhere (OnBeforeResourceLoad) as it starts, of the kinds that carry no
    // body, and background requests (XHR, fetch) only on the hosts the client redirects. Their
    // documents' responses are paused above; a refusal of anything else reaches the client
    // through the extension, unpaused.
    // (EventSource is no kind of its own here: Chromium pauses XHR and fetch with it.)
    static const char* const kBodiless[] = {"Stylesheet", "Script", "Image", "Font", "Media"};
    const std::set<std::string> redirected = CefGetRedirectedRequestHosts();
    for (const std::string& host : CefGetObservedRequestHosts())
        for (const char* scheme : {"https://", "http://"})
            for (const char* after : {"/*", ":*"}) {
                for (const char* type : kBodiless) pause(scheme + host + after, "Request", type);
                if (redirected.count(host))
                    for (const char* type : {"XHR", "Fetch"})
                        pause(scheme + host + after, "Request", type);
            }
    // A local file is refused (InterceptedRequest.cpp).
    pause("file:*", "Request", nullptr);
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
    ConfigureExtension();
    std::vector<std::string> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [session, browser] : m_sessions) sessions.push_back(session);
    }
    const Json::Value enable = FetchEnable();
    for (auto& session : sessions) m_pipe.Send("Fetch.enable", enable, session, FetchEnabled());
    return true;
}

void ChromiumEngine::ConfigureExtension() {
    std::set<std::string> own;
    for (auto& key : m_schemes.Keys())
        if (key.first == "https" && !key.second.empty())
            own.insert(cef_engine::LowerAscii(key.second));
    m_auth->Configure(own, CefGetObservedRequestHosts());
}

void ChromiumEngine::ResendFetchPatterns() {
    ConfigureExtension();
    std::vector<std::string> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [session, browser] : m_sessions) sessions.push_back(session);
    }
    const Json::Value enable = FetchEnable();
    for (auto& session : sessions) m_pipe.Send("Fetch.enable", enable, session, FetchEnabled());
}

DevToolsPipe::Reply ChromiumEngine::FetchEnabled() {
    return [this](const Json::Value&, const std::string& error) {
        if (!error.empty()) Log("ERROR: Chromium pauses none of a page's requests: " + error);
    };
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
