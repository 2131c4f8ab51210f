// The headless engine's cookie store and request context.

#include "cef/CefCookie.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "cef/CefTask.h"
#include "cef/EngineCookies.h"
#include "cef/EngineUrl.h"

namespace cef_engine {
namespace {
// Keeps cookies in a vector guarded by m_mutex, with at most one entry for each name, domain and
// path. Completion callbacks are posted to the UI thread rather than called directly, so they
// don't run under the lock.
class CookieStore : public CefCookieManager {
public:
    bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override {
        return Visit(visitor, "");
    }
    bool VisitUrlCookies(const CefString& url, bool, CefRefPtr<CefCookieVisitor> visitor) override {
        std::string scheme, host;
        if (!SplitUrl(url, scheme, host)) return false;
        return Visit(visitor, host);
    }
    bool SetCookie(const CefString& url, const CefCookie& cookie,
                   CefRefPtr<CefSetCookieCallback> callback) override {
        std::string scheme, host;
        // A failed check still reaches the callback below, with ok false.
        const bool ok = SplitUrl(url, scheme, host) && !host.empty() && !cookie.name.empty();
        if (ok) {
            CefCookie stored = cookie;
            // The defaults must be filled in before the search for duplicates, which compares
            // domain and path.
            if (stored.domain.empty()) stored.domain = host;
            if (stored.path.empty()) stored.path = "/";
            std::lock_guard<std::mutex> lock(m_mutex);
            // Setting an existing cookie replaces it and moves it to the end of the visiting
            // order.
            std::erase_if(m_cookies, [&](const CefCookie& c) {
                return c.name == stored.name && c.domain == stored.domain && c.path == stored.path;
            });
            m_cookies.push_back(stored);
        }
        if (callback) CefPostTask(TID_UI, [callback, ok] { callback->OnComplete(ok); });
        return ok;
    }
    bool DeleteCookies(const CefString& url, const CefString& cookieName,
                       CefRefPtr<CefDeleteCookiesCallback> callback) override {
        std::string scheme, host;
        if (!url.empty() && !SplitUrl(url, scheme, host)) return false;
        int deleted = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // An empty URL clears the store whatever cookieName says. Otherwise the domain must
            // equal the host exactly, and an empty cookieName matches every name. The number
            // erased is what the callback receives.
            deleted = static_cast<int>(std::erase_if(m_cookies, [&](const CefCookie& c) {
                if (url.empty()) return true;
                return c.domain.ToString() == host && (cookieName.empty() || c.name == cookieName);
            }));
        }
        if (callback) CefPostTask(TID_UI, [callback, deleted] { callback->OnComplete(deleted); });
        return true;
    }
    bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override {
        if (callback) CefPostTask(TID_UI, [callback] { callback->OnComplete(); });
        return true;
    }

private:
    // Visits a snapshot; an empty host selects every cookie. The lock is released before the
    // visitor runs, so the visitor may call back into this store without deadlock. Cookies added
    // meanwhile aren't visited, and ones deleted meanwhile still are.
    bool Visit(CefRefPtr<CefCookieVisitor> visitor, const std::string& host) {
        if (!visitor) return false;
        std::vector<CefCookie> cookies;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto& c : m_cookies)
                if (host.empty() || c.domain.ToString() == host) cookies.push_back(c);
        }
        const int total = static_cast<int>(cookies.size());
        for (int i = 0; i < total; ++i) {
            bool remove = false;
            // The index starts at 0 and total is the snapshot's size, so three cookies give 0, 1
            // and 2 with a total of 3. With no match the visitor isn't called, and the result is
            // still true.
            const bool more = visitor->Visit(cookies[static_cast<size_t>(i)], i, total, remove);
            // Removal comes before the stop test, so a visitor can delete a cookie and end the
            // visit in one call. The cookie is found by its key because the vector may have
            // changed since the snapshot.
            if (remove) {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto& c = cookies[static_cast<size_t>(i)];
                std::erase_if(m_cookies, [&](const CefCookie& x) {
                    return x.name == c.name && x.domain == c.domain && x.path == c.path;
                });
            }
            if (!more) break;
        }
        return true;
    }
    std::mutex m_mutex;
    std::vector<CefCookie> m_cookies;
    IMPLEMENT_REFCOUNTING(CookieStore);
};

// Shares ownership of the cookie manager it is given and hands out that same object on each call.
class GlobalRequestContext : public CefRequestContext {
public:
    explicit GlobalRequestContext(CefRefPtr<CefCookieManager> cookies) : m_cookies(cookies) {}
    bool IsGlobal() override { return true; }
    CefRefPtr<CefCookieManager> GetCookieManager(
        CefRefPtr<CefCompletionCallback> callback) override {
        // The manager exists already, so completion can be posted at once.
        if (callback) CefPostTask(TID_UI, [callback] { callback->OnComplete(); });
        return m_cookies;
    }
    // The engine answers no HTTP authentication itself, so it keeps no credentials to forget.
    void ClearHttpAuthCredentials(CefRefPtr<CefCompletionCallback> callback) override {
        if (callback) CefPostTask(TID_UI, [callback] { callback->OnComplete(); });
    }

private:
    CefRefPtr<CefCookieManager> m_cookies;
    IMPLEMENT_REFCOUNTING(GlobalRequestContext);
};
}  // namespace

CefRefPtr<CefCookieManager> MakeCookieManager() {
    return new CookieStore();
}
CefRefPtr<CefRequestContext> MakeRequestContext(CefRefPtr<CefCookieManager> cookies) {
    return new GlobalRequestContext(cookies);
}

}  // namespace cef_engine
