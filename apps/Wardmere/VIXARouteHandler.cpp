#include "apps/Wardmere/VIXARouteHandler.h"

#include <algorithm>
#include <cctype>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Controllers/SessionEndController.h"
#include "apps/Wardmere/Controllers/SessionInfoController.h"
#include "apps/Wardmere/Controllers/SessionStartController.h"
#include "apps/Wardmere/UiDispatcher.h"
#include "shared/portable/lib/RestAPI/ControllerRoute.h"
#include "win32/Window.h"

namespace {

constexpr UINT kWmBringToFront = 0x80D;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Scheme "://" host of a URL, the host ending at "/", "?", "#" or a port's ":".
std::string PrefixOfUrl(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return {};
    const auto hostStart = schemeEnd + 3;
    const auto hostEnd = url.find_first_of("/?#:", hostStart);
    return url.substr(0, hostStart) + url.substr(hostStart, hostEnd == std::string::npos
                                                                ? std::string::npos
                                                                : hostEnd - hostStart);
}

// The station's table. Controllers appear in this order (each with Index, Create, then its
// named routes); a controller that is not built yet is left out, so its URLs fall back:
//   SessionStart, SessionEnd, MediaImage, StrokeImages, IdpOauthInfo, IdpOauthCloseLogin,
//   WebRtcSignalEvents, VideoGetAutoRecordSetting, IdpOauthLoginNavigateBack, ShowHelp,
//   WebRTC2QxRTP, SipUserSettings, Audio, AudioVideoSettings, AuxCamera, ConnectedRobot,
//   ContactList, DebugSettings, HeadCommand, UserInfo, UserSettings, OsFile, Navigation,
//   IdpOauthGetClaim, Telestration, ScreenShare, Stethoscope, NetworkEnvironment,
//   SessionInfo, SystemInfo, App, Helmstead, AuthorizationAndCertificates, IdpOauth.
std::shared_ptr<RouteTable> BuildRouteTable(
    FMS2UserAuthentication* userAuth,
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr) {
    ControllerRoute<SessionStartController> sessionStart("app/startSession", userAuth,
                                                         std::move(postAuthCommandMgr));
    ControllerRoute<SessionEndController> sessionEnd("app/endSession");
    ControllerRoute<SessionInfoController> sessionInfo("app/session-info");
    sessionInfo.CustomMethod("conference", "GET", &SessionInfoController::GetConference);
    sessionInfo.CustomMethod("get-sip-plurisence-session-info", "GET",
                             &SessionInfoController::GetSipPlurisenceSessionInfo);
    sessionInfo.CustomMethod("get-sip-session-info", "GET",
                             &SessionInfoController::GetSipSessionInfo);
    return std::make_shared<RouteTable>(sessionStart, sessionEnd, sessionInfo);
}

}  // namespace

struct VIXARouteHandlerIMPL {
    std::shared_ptr<RouteTable> m_routeTable;
    std::set<std::string> m_schemes;
    std::set<std::string> m_domains;
    VIXARouteHandler::SchemeDomainPairs m_schemeDomainPairs;
};

VIXARouteHandler::VIXARouteHandler(FMS2UserAuthentication* userAuth,
                                   std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr)
    : m_impl(std::make_shared<VIXARouteHandlerIMPL>()) {
    m_impl->m_routeTable = BuildRouteTable(userAuth, std::move(postAuthCommandMgr));

    // Hosts are lower-cased: the engine reports them so, and factories match the pair.
    m_impl->m_schemes.insert("https");
    m_impl->m_schemes.insert(Lower(QxPaths::PathStr(QXHPath::QXHPATH_URI_SCHEME, false).string()));
    const std::string webAppHost = Lower(NetworkEnvironment::Inst().GetConfig().GetHost(6, 0));
    m_impl->m_domains.insert(webAppHost);
    const std::string secondHost = Lower(NetworkEnvironment::Inst().GetConfig().GetHost(17, 1));
    if (secondHost != webAppHost) m_impl->m_domains.insert(secondHost);
    m_impl->m_domains.insert("vixa");
    for (const auto& scheme : m_impl->m_schemes)
        for (const auto& domain : m_impl->m_domains) m_impl->m_schemeDomainPairs.emplace(scheme, domain);
}

VIXARouteHandler::~VIXARouteHandler() = default;

bool VIXARouteHandler::IsRouteUrl(const std::string& url) const {
    if (!m_impl || m_impl->m_schemeDomainPairs.empty()) return false;
    const std::string lowerUrl = Lower(url);
    for (const auto& [scheme, domain] : m_impl->m_schemeDomainPairs)
        if (lowerUrl.find(Lower(scheme + "://" + domain)) != std::string::npos) return true;
    return false;
}

bool VIXARouteHandler::GetRouteTable(std::shared_ptr<RouteTable>& table) const {
    if (!m_impl) return false;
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
    if (!m_impl) return false;
    // A text without "scheme://" has no prefix to look the path up under.
    const std::string prefix = PrefixOfUrl(url);
    const auto match = prefix.empty() ? std::nullopt : m_impl->m_routeTable->match(url, "GET", prefix);
    if (!match) return false;
    // Waits until the UI thread has handled it; no main frame yet: no window, no effect.
    if (HWND mainWindow = UiDispatcher::MainWindow())
        SendMessageA(mainWindow, kWmBringToFront, 0, 0);
    match->handler(Request{match->params, {}, url});
    QX_LOG_RETURN();
    return true;
}
