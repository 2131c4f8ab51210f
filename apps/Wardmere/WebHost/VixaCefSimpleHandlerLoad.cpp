// The client handler's resource and load callbacks: resource callbacks on the engine's IO
// thread, load callbacks on its UI thread; the URL lists they share live in the handler's
// FrameLoadTracker (its own lock).

#include <json/json.h>

#include <cctype>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/PageLog.h"
#include "Brisolt/QxInfoUtil.h"
#include "Cindral/HttpUtilURLParser.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/WebHost/BrowserLoadPolicy.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "cef/CefRequest.h"
#include "os/LoggableUrl.h"
#include "os/Text.h"

namespace {
constexpr NetworkServiceId kSupportChatService = 16;
constexpr const char* kIdpHeaderTitle = "Morvessa Vuradi - Windows VIXA Login Header";
// A page makes frames as fast as it likes: what their loads make the station say is a
// page-caused line (Anvelle/PageLog.h); a main frame's failure is the station's own news.
constexpr Anvelle::PageLineKind kFrameLoad{"frame load", 5};

// A null frame counts as not main, so a caller that must tell "no frame" from "a page's frame"
// tests the pointer as well, as OnLoadError does.
bool IsMain(CefRefPtr<CefFrame> frame) {
    return frame && frame->IsMain();
}

// Lower-cases the URL before parsing, so that domains compare equal whatever their case. Use the
// result for comparing only; the events carry the URL as it came.
std::string HttpUtilURLParserDomainLower(const std::string& url) {
    return HttpUtilURLParser::GetDomain(os::ToLower(url));
}
}  // namespace

// Offers the URL to the first application, other than the current one, that has the same domain.
// True means the open event was raised. With applications on domains A and B and A current (0), a
// URL on B raises the event with index 1 and returns true; with no current application (-1) the
// same URL finds B but returns false.
bool VixaCefSimpleHandler::OpenUrlInVuradicareApplication(const std::string& url) {
    std::shared_ptr<VixaVuradicareApplicationMgr> manager = m_services.GetVuradicareAppManager();
    if (!manager) return false;
    const std::vector<VuradicareApplication> applications = manager->GetApplications();
    if (applications.empty()) return false;
    const std::string domain = HttpUtilURLParserDomainLower(url);
    const int current = manager->GetCurrentIndex();
    bool taken = false;
    // An empty domain ends the loop before its first pass; otherwise it would match an application
    // whose own URL has no domain.
    for (size_t i = 0; i < applications.size() && !domain.empty(); ++i) {
        if (static_cast<int>(i) == current) continue;
        if (HttpUtilURLParserDomainLower(applications[i].url) != domain) continue;
        // A match ends the search even when no application is current; the event is then left out
        // and the caller gets false.
        if (current >= 0) {
            Json::Value value(Json::objectValue);
            value["index"] = static_cast<int>(i);
            value["url"] = url;
            EventHandler::InvokeEvent("/healthcareApplication/openApplicationNewUrl", value);
            taken = true;
        }
        break;
    }
    // Reached whether or not an application took the URL. Only the two early returns above, for no
    // manager and no applications, leave the tracker without a note.
    m_frameLoads.NoteOpenedElsewhere(url);
    return taken;
}

// Changes the request's URL in place and returns RV_CONTINUE on every path, so a request is
// neither held nor cancelled here and the callback stays unused.
CefResourceRequestHandler::ReturnValue VixaCefSimpleHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback>) {
    if (!request) return RV_CONTINUE;
    const std::string url = request->GetURL().ToString();
    std::shared_ptr<VixaVuradicareApplicationMgr> manager = m_services.GetVuradicareAppManager();
    if (!BrowserLoadPolicy::IsImagingHostRequest(m_useNewEnvironmentConfig, IsMain(frame), url,
                                                 manager.get()))
        return RV_CONTINUE;
    // Without a redirect address for this environment the request goes on to its original URL,
    // with a log line as the only trace.
    if (std::optional<std::string> redirected = BrowserLoadPolicy::GetImagingRedirectUrl(url))
        request->SetURL(*redirected);
    else
        QX_LOG("Failed to redirect request on environment: %s",
               NetworkEnvironment::GetNetworkEnvironmentName().c_str());
    return RV_CONTINUE;
}

// Looks only at responses to frames below the main one and notes those that refuse framing in the
// tracker that OnResourceLoadComplete asks later. The base's answer is returned in either case, so
// the note does not alter the load.
bool VixaCefSimpleHandler::OnResourceResponse(CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefFrame> frame,
                                              CefRefPtr<CefRequest> request,
                                              CefRefPtr<CefResponse> response) {
    if (frame && !frame->IsMain() && request && response) {
        CefResponse::HeaderMap map;
        response->GetHeaderMap(map);
        // A multimap keeps each value of a header that is sent more than once, so RefusesFraming
        // sees them all.
        std::multimap<std::string, std::string> headers;
        for (const auto& [name, value] : map) headers.emplace(name.ToString(), value.ToString());
        if (BrowserLoadPolicy::RefusesFraming(headers))
            m_frameLoads.NoteRefusedFrame(request->GetURL().ToString());
    }
    return CefSimpleHandler::OnResourceResponse(browser, frame, request, response);
}

// Handles two outcomes, at most one per load: a URL the tracker claims is checked by script and
// returns at once; otherwise a 401 from an application's domain may be shown as a load failure.
void VixaCefSimpleHandler::OnResourceLoadComplete(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                  CefRefPtr<CefRequest> request,
                                                  CefRefPtr<CefResponse> response, URLRequestStatus,
                                                  int64_t) {
    if (!request) return;
    const std::string url = request->GetURL().ToString();
    if (m_frameLoads.TakeCompletedLoad(url)) {
        QX_LOG_FROM_PAGE(kFrameLoad, "Detected possible failure to load URL in an iframe. URL = " +
                                         os::LoggableUrl(url));
        ExecuteJavascript(BrowserLoadPolicy::VerifyFrameLoadedScript(url));
        return;
    }
    if (!response || response->GetStatus() != 401) return;
    std::shared_ptr<VixaVuradicareApplicationMgr> manager = m_services.GetVuradicareAppManager();
    int index = -1;
    // The order of the tests matters: FindApplicationIndexByUrl sets the index that
    // WasAuthRequested then reads. A 401 for an application whose sign-in has not been requested
    // is passed over without an event.
    if (!manager || !manager->FindApplicationIndexByUrl(url, index) ||
        !manager->WasAuthRequested(index))
        return;
    Json::Value value(Json::objectValue);
    value["index"] = index;
    value["url"] = url;
    EventHandler::InvokeEvent("/healthcareApplication/show-load-failure", value);
}

// Runs for every frame that starts loading. The navigation blocker goes into each of them, the
// screen share bridge only into a frame below the main one whose domain belongs to a registered
// application.
void VixaCefSimpleHandler::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                       TransitionType) {
    if (!frame) return;
    const CefString frameUrl = frame->GetURL();
    frame->ExecuteJavaScript(BrowserLoadPolicy::kMouseNavigationBlockerScript, frameUrl, 0);
    if (frame->IsMain()) return;
    std::shared_ptr<VixaVuradicareApplicationMgr> manager = m_services.GetVuradicareAppManager();
    int index = -1;
    if (manager && manager->FindApplicationIndexByUrl(frameUrl.ToString(), index))
        frame->ExecuteJavaScript(BrowserLoadPolicy::kScreenShareBridgeScript, frameUrl, 0);
}

void VixaCefSimpleHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool,
                                                bool) {
    // The callback comes at the start and at the end of loading; only the end matters here, when
    // the page can receive the events.
    if (isLoading || !browser) return;
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    if (main) {
        // Sent after each finished load, because a reloaded page has lost what the earlier one was
        // told.
        Json::Value info(Json::objectValue);
        info["companyName"] = QxInfoUtil::getCompanyName(true);
        info["companyUrl"] = QxHelmsteadConfig::GetCompanyUrl();
        info["applicationName"] = QxHelmsteadConfig::GetLocalName(false);
        info["applicationCopywrite"] = QxHelmsteadConfig::GetCopywrite();
        EventHandler::InvokeEvent("/app/set-application-info", info, main);
    }
    // The title goes to the main frame of the header's own browser, not to the browser that has
    // just finished loading.
    if (CefRefPtr<VixaCefSimpleHandler> header = m_services.GetIdpHeaderBrowserHandler())
        if (CefRefPtr<CefFrame> headerFrame = header->GetMainFrame())
            EventHandler::InvokeEvent("/app/setWindowTitle", Json::Value(kIdpHeaderTitle),
                                      headerFrame);
    const std::string chatHost =
        NetworkEnvironment::Inst().GetConfig().GetHost(kSupportChatService, 0);
    if (!chatHost.empty() && main && main->GetURL().ToString().rfind("https://" + chatHost, 0) == 0)
        main->ExecuteJavaScript("$zopim && $zopim(() => $zopim.livechat.setName('User'));", "", 0);
}

// False means the failure was not dealt with here, so OnLoadError goes on to its step back; true
// would end the handling there.
bool VixaCefSimpleHandler::ReportLoadFailure(CefRefPtr<CefBrowser>, const std::string&, int) {
    return false;
}

// Works from the particular to the general: the failure is logged, then shown as an application's
// failure if the domain matches, then offered to ReportLoadFailure, and only then answered by
// going back.
void VixaCefSimpleHandler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       ErrorCode errorCode, const CefString& errorText,
                                       const CefString& failedUrl) {
    // The engine reports a cancelled load this way, for instance when a new navigation replaces
    // it. Going back then would undo that navigation.
    if (errorCode == ERR_ABORTED) return;
    const std::string url = failedUrl.ToString();
    const std::string line =
        BrowserLoadPolicy::LoadErrorLogLine(url, errorCode, errorText.ToString());
    // A missing frame is treated as the station's own failure, both for this log line and for the
    // step back below.
    if (frame && !IsMain(frame))
        QX_LOG_FROM_PAGE(kFrameLoad, line);
    else
        QX_LOG_TEXT(line);
    std::shared_ptr<VixaVuradicareApplicationMgr> manager = m_services.GetVuradicareAppManager();
    int index = -1;
    // Applies to main and lower frames alike. The return keeps an application's failure from
    // moving the page back.
    if (manager && manager->FindApplicationIndexByUrl(url, index)) {
        Json::Value value(Json::objectValue);
        value["index"] = index;
        value["url"] = url;
        EventHandler::InvokeEvent("/healthcareApplication/show-load-failure", value);
        return;
    }
    if (ReportLoadFailure(browser, url, errorCode)) return;
    // Only the page's own failure takes it back: a frame's (any site a page frames) would
    // otherwise move the station's page through its history.
    if (frame && !IsMain(frame)) return;
    if (browser && browser->CanGoBack()) {
        QX_LOG("%s", "Navigating back to the last URL...");
        browser->GoBack();
    }
}
