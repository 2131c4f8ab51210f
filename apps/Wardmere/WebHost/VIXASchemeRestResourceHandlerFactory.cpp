/*
 * Answers web requests of one (scheme, domain) pair by making a REST handler for every request the
 * engine hands over. What stays the same for the pair is settled at construction; Create adds the
 * route table and the URL of the asking frame. Requests for the front-end's files go through the
 * fallback to WebAssetServer.
 */
#include "apps/Wardmere/WebHost/VIXASchemeRestResourceHandlerFactory.h"

#include "Anvelle/Logger.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "apps/Wardmere/WebHost/WebAssetServer.h"
#include "cef/CefBrowser.h"
#include "shared/portable/lib/RestAPI/RequestGate.h"
#include "shared/portable/lib/RestAPI/RestResourceHandler.h"

struct VIXASchemeRestResourceHandlerFactoryIMPL {
    std::shared_ptr<VIXARouteHandler> routeHandler;
    std::string scheme;
    std::string domain;
    RouteHandlerFn fallback;
    std::string allowedOrigin;  // "https://" + the web-application host
};

VIXASchemeRestResourceHandlerFactory::VIXASchemeRestResourceHandlerFactory(
    const std::string& scheme, const std::string& domain,
    std::shared_ptr<VIXARouteHandler> routeHandler)
    : m_impl(std::make_shared<VIXASchemeRestResourceHandlerFactoryIMPL>()) {
    m_impl->routeHandler = std::move(routeHandler);
    m_impl->scheme = scheme;
    m_impl->domain = domain;
    m_impl->fallback = &VIXASchemeRestResourceHandlerFactory::ServeWebAsset;
    // Computed once here, so handlers made later share this origin even if the host were to
    // change.
    m_impl->allowedOrigin = AllowedOriginForHost(WebAssetServer::WebApplicationHost());
}

CefRefPtr<CefResourceHandler> VIXASchemeRestResourceHandlerFactory::Create(
    CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, const CefString&, CefRefPtr<CefRequest>) {
    const std::string prefix = m_impl->scheme + "://" + m_impl->domain;
    std::shared_ptr<RouteTable> table;
    if (!m_impl->routeHandler || !m_impl->routeHandler->GetRouteTable(table))
        QX_LOG("Failed to get route table for VIXASchemeRestResourceHandlerFactory. Scheme=%s",
               prefix.c_str());
    // A request without a frame is passed on with an empty frame URL.
    const std::string frameUrl = frame ? frame->GetURL().ToString() : std::string();
    return new RestResourceHandler(prefix, table, m_impl->fallback,
                                   RestResourceHandler::SharedPoolRunner(),
                                   &RestResourceHandler::LogError, m_impl->allowedOrigin, frameUrl);
}

// Static, so the fallback is a plain function that needs no living factory.
Response VIXASchemeRestResourceHandlerFactory::ServeWebAsset(const Request& request) {
    return WebAssetServer::Serve(request, WebAssetServer::WebApplicationHost(),
                                 WebAssetServer::AppFolder());
}
