#include "apps/Wardmere/WebHost/VIXARouteHandler.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "os/Text.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"
#include "win32/Window.h"

struct VIXARouteHandlerIMPL {
    std::shared_ptr<RouteTable> m_routeTable;
    std::set<std::string> m_schemes;
    std::set<std::string> m_domains;
    VIXARouteHandler::SchemeDomainPairs m_schemeDomainPairs;
};

VIXARouteHandler::VIXARouteHandler(std::shared_ptr<RouteTable> routeTable)
    : m_impl(std::make_shared<VIXARouteHandlerIMPL>()) {
    m_impl->m_routeTable = std::move(routeTable);

    // Hosts are lower-cased: the engine reports them so, and factories match the pair.
    m_impl->m_schemes.insert("https");
    m_impl->m_schemes.insert(
        os::ToLower(QxPaths::PathStr(QXHPath::QXHPATH_URI_SCHEME, false).string()));
    // A host the network environment does not configure is skipped: an empty domain would make
    // the pair ("https", "") match every https URL of every browser.
    const auto config = NetworkEnvironment::Inst().GetConfig();
    for (const auto& [service, platform] : {std::pair{6, 0}, std::pair{17, 1}}) {
        const std::string host = os::ToLower(config.GetHost(service, platform));
        if (!host.empty()) {
            m_impl->m_domains.insert(host);
        } else {
            QX_LOG(
                "WARNING: The network environment configures no host for service %d; its routes are served "
                "under vixa only.",
                service);
        }
    }
    m_impl->m_domains.insert("vixa");
    for (const auto& scheme : m_impl->m_schemes)
        for (const auto& domain : m_impl->m_domains)
            m_impl->m_schemeDomainPairs.emplace(scheme, domain);
}

VIXARouteHandler::~VIXARouteHandler() = default;

bool VIXARouteHandler::IsRouteUrl(const std::string& url) const {
    if (!m_impl || m_impl->m_schemeDomainPairs.empty()) return false;
    const std::string lowerUrl = os::ToLower(url);
    for (const auto& [scheme, domain] : m_impl->m_schemeDomainPairs)
        if (lowerUrl.find(os::ToLower(scheme + "://" + domain)) != std::string::npos) return true;
    return false;
}

bool VIXARouteHandler::GetRouteTable(std::shared_ptr<RouteTable>& table) const {
    if (!m_impl || !m_impl->m_routeTable) return false;
    table = m_impl->m_routeTable;
    return true;
}

bool VIXARouteHandler::GetSchemeDomainPairs(SchemeDomainPairs& pairs) const {
    if (!m_impl) return false;
    pairs = m_impl->m_schemeDomainPairs;
    return true;
}

bool VIXARouteHandler::ExecuteRoute(const std::string& url) {
    QX_LOG_ENTER();
    if (!m_impl || !m_impl->m_routeTable) return false;
    // A text without "scheme://" has no prefix to look the path up under.
    const std::string prefix = os::UrlPrefix(url);
    const auto match =
        prefix.empty() ? std::nullopt : m_impl->m_routeTable->match(url, "GET", prefix);
    if (!match) return false;
    // Waits until the UI thread has handled it, at most the UI dispatcher's bound; no main
    // frame yet: no window, no effect.
    if (HWND mainWindow = UiDispatcher::MainWindow()) {
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutA(mainWindow, WM_BRING_TO_FRONT, 0, 0, SMTO_NORMAL,
                                 UiDispatcher::kDefaultTimeoutMs, &ignored))
            QX_LOG(
                "%s",
                "WARNING: The main window did not come to the front in time; the route runs anyway.");
    }
    match->handler(Request{match->params, {}, url});
    QX_LOG_RETURN();
    return true;
}
