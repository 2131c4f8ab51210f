#pragma once
// One per REST (scheme, domain) pair: makes a RestResourceHandler for every request the engine
// sees on the pair. Registered at start-up and removed at exit by the application.

#include <memory>
#include <string>

#include "cef/CefResourceHandler.h"
#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

class VIXARouteHandler;
struct VIXASchemeRestResourceHandlerFactoryIMPL;

class VIXASchemeRestResourceHandlerFactory : public CefSchemeHandlerFactory {
public:
    VIXASchemeRestResourceHandlerFactory(const std::string& scheme, const std::string& domain,
                                         std::shared_ptr<VIXARouteHandler> routeHandler);

    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         const CefString& schemeName,
                                         CefRefPtr<CefRequest> request) override;

    // The fallback route: the front-end application's files (see WebAssetServer).
    static Response ServeWebAsset(const Request& request);

private:
    std::shared_ptr<VIXASchemeRestResourceHandlerFactoryIMPL> m_impl;
    IMPLEMENT_REFCOUNTING(VIXASchemeRestResourceHandlerFactory);
};
