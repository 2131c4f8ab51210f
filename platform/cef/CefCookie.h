#pragma once
// Cookies and the request context. The headless engine keeps cookies in memory for the life
// of the engine context (CefShutdown forgets them).

#include <cstdint>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefString.h"

struct CefCookie {
    CefString name;
    CefString value;
    CefString domain;
    CefString path;
    bool secure = false;
    bool httponly = false;
    bool has_expires = false;
};

class CefCompletionCallback : public virtual CefBaseRefCounted {
public:
    virtual void OnComplete() = 0;
};

class CefSetCookieCallback : public virtual CefBaseRefCounted {
public:
    virtual void OnComplete(bool success) = 0;
};

class CefDeleteCookiesCallback : public virtual CefBaseRefCounted {
public:
    virtual void OnComplete(int numDeleted) = 0;
};

class CefCookieVisitor : public virtual CefBaseRefCounted {
public:
    // Return false to stop; set deleteCookie to remove the visited cookie.
    virtual bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) = 0;
};

class CefCookieManager : public virtual CefBaseRefCounted {
public:
    // The engine's one manager; null before CefInitialize. The callback, when given, runs on
    // the UI thread once the store is ready.
    static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);

    // Callbacks run on the UI thread; every visit runs on the calling thread.
    virtual bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) = 0;
    virtual bool VisitUrlCookies(const CefString& url, bool includeHttpOnly,
                                 CefRefPtr<CefCookieVisitor> visitor) = 0;
    // False for a URL without a host or a cookie without a name.
    virtual bool SetCookie(const CefString& url, const CefCookie& cookie,
                           CefRefPtr<CefSetCookieCallback> callback) = 0;
    // Empty URL: every cookie; a URL with an empty name: every cookie of that host; both: the
    // one cookie.
    virtual bool DeleteCookies(const CefString& url, const CefString& cookieName,
                               CefRefPtr<CefDeleteCookiesCallback> callback) = 0;
    virtual bool FlushStore(CefRefPtr<CefCompletionCallback> callback) = 0;
};

class CefRequestContext : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefRequestContext> GetGlobalContext();
    virtual bool IsGlobal() = 0;
    virtual CefRefPtr<CefCookieManager> GetCookieManager(
        CefRefPtr<CefCompletionCallback> callback) = 0;
    // Forgets the credentials given to GetAuthCredentials callbacks, a server's and a proxy's;
    // the callback runs once the engine holds none of them.
    virtual void ClearHttpAuthCredentials(CefRefPtr<CefCompletionCallback> callback) = 0;
};
