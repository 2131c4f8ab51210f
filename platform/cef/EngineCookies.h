#pragma once
// The engine context's cookie store and global request context, shared by the engines: the
// headless engine keeps its cookies in memory; another engine passes its own cookie manager.

#include "cef/CefCookie.h"

namespace cef_engine {

// Cookies kept in memory for the life of the engine context.
CefRefPtr<CefCookieManager> MakeCookieManager();
// The global request context over those cookies; it keeps no HTTP credentials.
CefRefPtr<CefRequestContext> MakeRequestContext(CefRefPtr<CefCookieManager> cookies);

}  // namespace cef_engine
