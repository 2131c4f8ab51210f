// The Chromium engine's request context: Chromium's cookies, and the HTTP credentials Chromium
// keeps for the client. Forgetting them forgets those of every origin the client gave some for,
// through the station's extension (AuthExtension.h: no DevTools command reaches Chromium's
// authentication cache), which closes Chromium's connections too (an NTLM or Negotiate
// handshake authenticates a connection, not a request). Responses fetched with them may wait in
// Chromium's disk cache, to be shown again without asking the server: the cache is emptied
// with them. The completion callback runs once Chromium holds none of the credentials; when
// Chromium could not forget them, it does not run (the log says why): they are still there.

#include "chromium/AuthExtension.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/ChromiumEngine.h"

namespace chromium_engine {
namespace {

// Empties Chromium's disk cache of responses (the whole profile's: any page's session reaches
// it); done(what happened), on the reader thread or at once.
void EmptyResponseCache(ChromiumEngine* engine, std::function<void(const std::string&)> done) {
    for (const auto& browser : engine->Browsers()) {
        if (browser->Closed() ||
            !engine->Pipe().Send(
                "Network.clearBrowserCache", Json::Value(), browser->SessionId(),
                [done](const Json::Value&, const std::string& error) {
                    done(error.empty() ? "Chromium's cache of responses emptied"
                                       : "Chromium's cache of responses not emptied: " + error);
                }))
            continue;
        return;
    }
    done("no page to empty Chromium's cache of responses through");
}

class ChromiumRequestContext : public CefRequestContext {
public:
    ChromiumRequestContext(ChromiumEngine* engine, CefRefPtr<CefCookieManager> cookies)
        : m_engine(engine), m_cookies(cookies) {}

    bool IsGlobal() override { return true; }
    CefRefPtr<CefCookieManager> GetCookieManager(
        CefRefPtr<CefCompletionCallback> callback) override {
        if (callback) m_engine->Post(TID_UI, [callback] { callback->OnComplete(); });
        return m_cookies;
    }
    void ClearHttpAuthCredentials(CefRefPtr<CefCompletionCallback> callback) override {
        ChromiumEngine* engine = m_engine;
        // The cache goes beside: emptying it waits for requests still under way (one held at
        // an open prompt among them), which the forgetting must not.
        EmptyResponseCache(engine,
                           [engine](const std::string& cache) { engine->Log(cache + "."); });
        const std::vector<std::string> origins = engine->Auth().TakeGiven();
        const auto forgotten = [engine, callback, count = origins.size()] {
            engine->Log(count == 0 ? std::string("HTTP credentials: the client gave Chromium none.")
                                   : "HTTP credentials forgotten: Chromium's for " +
                                         std::to_string(count) +
                                         " origin(s) the client gave them for; its connections "
                                         "closed.");
            if (callback) engine->Post(TID_UI, [callback] { callback->OnComplete(); });
        };
        if (origins.empty()) return forgotten();
        engine->Auth().Forget(
            origins, [engine, origins, forgotten](const Json::Value&, const std::string& error) {
                if (error.empty()) return forgotten();
                // Kept for the next try: the next sign-out asks again.
                engine->Auth().Restore(origins);
                engine->Log("ERROR: Chromium did not forget the HTTP credentials of " +
                            std::to_string(origins.size()) + " origin(s): " + error + ".");
            });
    }

private:
    ChromiumEngine* m_engine;
    CefRefPtr<CefCookieManager> m_cookies;
    IMPLEMENT_REFCOUNTING(ChromiumRequestContext);
};

}  // namespace

CefRefPtr<CefRequestContext> MakeRequestContext(ChromiumEngine* engine,
                                                CefRefPtr<CefCookieManager> cookies) {
    return new ChromiumRequestContext(engine, cookies);
}

}  // namespace chromium_engine
