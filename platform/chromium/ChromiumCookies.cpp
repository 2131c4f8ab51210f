// Cookies of the Chromium engine: the engine layer's cookie manager over Chromium's own store
// (the Storage domain of the browser), so the station and the pages see one set of cookies.

#include "Anvelle/Logger.h"
#include "chromium/ChromiumEngine.h"

namespace chromium_engine {
namespace {
// Yields the host part of a URL, or an empty string when SplitUrl rejects it. Callers have to test
// for empty, because further down an empty host stands for every host.
std::string HostOf(const std::string& url) {
    std::string scheme, host;
    return cef_engine::SplitUrl(url, scheme, host) ? host : std::string();
}

bool DomainMatches(const std::string& cookieDomain, const std::string& host) {
    std::string domain = cookieDomain;
    if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
    return host == domain ||
           (host.size() > domain.size() &&
            host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
            host[host.size() - domain.size() - 1] == '.');
}

CefCookie ToCookie(const Json::Value& c) {
    CefCookie cookie;
    cookie.name = c["name"].asString();
    cookie.value = c["value"].asString();
    cookie.domain = c["domain"].asString();
    cookie.path = c["path"].asString();
    cookie.secure = c["secure"].asBool();
    cookie.httponly = c["httpOnly"].asBool();
    // A cookie without a "session" field counts as a session cookie, so it is reported as having
    // no expiry.
    cookie.has_expires = !c.get("session", true).asBool();
    return cookie;
}

// Holds no cookies itself: each read or change is a Storage command on the engine's pipe, so every
// answer reflects Chromium's store at that moment. Reads and deletions wait for Chromium's reply,
// while setting a cookie reports through its callback.
class ChromiumCookieManager : public CefCookieManager {
public:
    explicit ChromiumCookieManager(ChromiumEngine* engine) : m_engine(engine) {}

    bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override {
        // The empty host is the wildcard that makes Visit take the cookies of all hosts.
        return Visit("", true, visitor);
    }
    bool VisitUrlCookies(const CefString& url, bool includeHttpOnly,
                         CefRefPtr<CefCookieVisitor> visitor) override {
        const std::string host = HostOf(url);
        // Must stop here: passed on to Visit, an empty host would list every cookie instead of
        // none.
        if (host.empty()) return false;
        return Visit(host, includeHttpOnly, visitor);
    }

    bool SetCookie(const CefString& url, const CefCookie& cookie,
                   CefRefPtr<CefSetCookieCallback> callback) override {
        if (HostOf(url).empty() || cookie.name.empty()) return false;
        Json::Value c;
        c["name"] = cookie.name.ToString();
        c["value"] = cookie.value.ToString();
        c["url"] = url.ToString();
        // Domain and path are sent only when given. Otherwise Chromium derives them from the URL,
        // and a cookie without a domain belongs to that exact host.
        if (!cookie.domain.empty()) c["domain"] = cookie.domain.ToString();
        if (!cookie.path.empty()) c["path"] = cookie.path.ToString();
        c["secure"] = cookie.secure;
        c["httpOnly"] = cookie.httponly;
        Json::Value params;
        params["cookies"].append(c);
        // The reply may come after this manager has been released, so the lambda captures the
        // engine pointer and the callback rather than this.
        ChromiumEngine* engine = m_engine;
        return m_engine->Pipe().Send(
            "Storage.setCookies", params, {},
            [engine, callback](const Json::Value&, const std::string& error) {
                if (!error.empty()) QX_LOG("WARNING: cookie not set: %s", error.c_str());
                if (callback)
                    engine->Post(TID_UI,
                                 [callback, ok = error.empty()] { callback->OnComplete(ok); });
            });
    }

    bool DeleteCookies(const CefString& url, const CefString& cookieName,
                       CefRefPtr<CefDeleteCookiesCallback> callback) override {
        const std::string host = HostOf(url);
        // An empty URL deliberately means all hosts. A URL that is given but has no host must
        // fail, or it would be taken for that wildcard and delete cookies everywhere.
        if (!url.empty() && host.empty()) return false;
        Json::Value all;
        std::string error;
        if (!m_engine->Pipe().Call("Storage.getCookies", Json::Value(), {}, &all, &error))
            return false;
        Json::Value keep(Json::arrayValue);
        int deleted = 0;
        for (const auto& c : all["cookies"]) {
            const bool match =
                (host.empty() || DomainMatches(c["domain"].asString(), host)) &&
                (cookieName.empty() || c["name"].asString() == cookieName.ToString());
            if (match)
                ++deleted;
            else
                keep.append(c);
        }
        // Chromium's store is cleared and the cookies that stay are put back.
        m_engine->Pipe().Call("Storage.clearCookies", Json::Value(), {}, nullptr, &error);
        // After a deletion that matched everything there is nothing to put back, so the second
        // command is left out.
        if (!keep.empty()) {
            Json::Value params;
            params["cookies"] = keep;
            m_engine->Pipe().Call("Storage.setCookies", params, {}, nullptr, &error);
        }
        if (callback)
            m_engine->Post(TID_UI, [callback, deleted] { callback->OnComplete(deleted); });
        return true;
    }

    bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override {
        if (callback) m_engine->Post(TID_UI, [callback] { callback->OnComplete(); });
        return true;
    }

private:
    // Filters the whole list before the first call, so the index and total the visitor sees stay
    // consistent even if it deletes cookies on the way: with 5 cookies stored and 2 matching, it
    // is called with 0 of 2 and 1 of 2. The visitor runs on the calling thread. No match still
    // returns true, without a call.
    bool Visit(const std::string& host, bool includeHttpOnly, CefRefPtr<CefCookieVisitor> visitor) {
        if (!visitor) return false;
        Json::Value all;
        std::string error;
        if (!m_engine->Pipe().Call("Storage.getCookies", Json::Value(), {}, &all, &error)) {
            QX_LOG("WARNING: cookies cannot be read: %s", error.c_str());
            return false;
        }
        std::vector<Json::Value> cookies;
        for (const auto& c : all["cookies"])
            if ((host.empty() || DomainMatches(c["domain"].asString(), host)) &&
                (includeHttpOnly || !c["httpOnly"].asBool()))
                cookies.push_back(c);
        std::vector<CefString> toDelete;
        for (size_t i = 0; i < cookies.size(); ++i) {
            bool deleteCookie = false;
            const bool goOn = visitor->Visit(ToCookie(cookies[i]), static_cast<int>(i),
                                             static_cast<int>(cookies.size()), deleteCookie);
            // Network.deleteCookies needs a page session; the browser-wide store is rewritten instead.
            if (deleteCookie) DeleteOne(cookies[i]);
            // Tested after the deletion, so a cookie the visitor marks is removed even when the
            // same call ends the visit.
            if (!goOn) break;
        }
        return true;
    }

    // Name, domain and path together identify a cookie. The store is read afresh for each
    // deletion, because writing back Visit's earlier list would bring back cookies deleted since.
    void DeleteOne(const Json::Value& cookie) {
        Json::Value all;
        std::string error;
        if (!m_engine->Pipe().Call("Storage.getCookies", Json::Value(), {}, &all, &error)) return;
        Json::Value keep(Json::arrayValue);
        for (const auto& c : all["cookies"])
            if (!(c["name"] == cookie["name"] && c["domain"] == cookie["domain"] &&
                  c["path"] == cookie["path"]))
                keep.append(c);
        m_engine->Pipe().Call("Storage.clearCookies", Json::Value(), {}, nullptr, &error);
        if (keep.empty()) return;
        Json::Value params;
        params["cookies"] = keep;
        m_engine->Pipe().Call("Storage.setCookies", params, {}, nullptr, &error);
    }

    // Not owned: the engine has to outlive this manager and the replies still pending.
    ChromiumEngine* m_engine;
    IMPLEMENT_REFCOUNTING(ChromiumCookieManager);
};
}  // namespace

CefRefPtr<CefCookieManager> MakeCookieManager(ChromiumEngine* engine) {
    return new ChromiumCookieManager(engine);
}

}  // namespace chromium_engine
