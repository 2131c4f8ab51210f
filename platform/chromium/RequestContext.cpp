// The Chromium engine's request context: Chromium's cookies, and the HTTP credentials the
// client gave. Those are the engine's alone (AuthRequests.cpp: Chromium's own authentication
// cache, which nothing clears, is never given a server's), so forgetting the engine's forgets
// every one. Responses fetched with them may wait in Chromium's disk cache, to be shown again
// without asking the server: the cache is emptied with them.

#include "chromium/BrowserCallbacks.h"
#include "chromium/ChromiumEngine.h"

namespace chromium_engine {
namespace {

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
        const std::string forgotten =
            "HTTP credentials forgotten: the client's for " + std::to_string(ForgetChallenges()) +
            " origin(s) (Chromium holds none of a server's; a proxy's stay until it ends)";
        ChromiumEngine* engine = m_engine;
        const auto done = [engine, callback, forgotten](const std::string& cache) {
            engine->Log(forgotten + "; " + cache + ".");
            if (callback) engine->Post(TID_UI, [callback] { callback->OnComplete(); });
        };
        // The cache is the whole profile's; any page's session reaches it.
        for (const auto& browser : m_engine->Browsers()) {
            if (browser->Closed() ||
                !m_engine->Pipe().Send(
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
