/*
 * Keeps the list of provisioned web applications, announces them through events and decides which
 * popups open in the default browser. RegisterApplications replaces the list, sets the hosts the
 * engine observes and then raises the events; ClearApplications empties both list and hosts. An
 * index is a position in the sorted list, so it holds only until the next registration or
 * clearing. One mutex guards the list, the current index and the set of requested sign-ins, and it
 * is not held while an event is raised.
 */
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "Anvelle/Logger.h"
#include "Cindral/HttpUtilURLParser.h"
#include "Cindral/ShellExecuteUtils.h"
#include "Gallwent/GallwentProxy.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/Core/OwnedThreads.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/WebHost/BrowserLoadPolicy.h"
#include "apps/Wardmere/WebHost/HealthcareAppHosts.h"
#include "cef/CefCookie.h"
#include "cef/ObservedRequests.h"
#include "os/Text.h"
#include "win32/Constants.h"

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Popups leave the station only for web addresses: an http or https URL whose host (not its
// query or path) carries the label.
struct PopupTarget {
    bool web = false;
    std::string host;  // lower case
    bool https = false;
};

// The host is filled in even when the URL is no web address, so callers test web first.
PopupTarget ParsePopup(const std::string& url) {
    const HttpUtilURLParser parsed(url);
    PopupTarget target;
    const std::string scheme = os::ToLower(parsed.GetProtocol());
    target.web = parsed.IsValid() && (scheme == "http" || scheme == "https");
    target.https = scheme == "https";
    target.host = os::ToLower(parsed.GetDomain());
    return target;
}

}  // namespace

VixaVuradicareApplicationMgr::VixaVuradicareApplicationMgr(AuthSource authSource)
    : m_authSource(std::move(authSource)) {}

// Asks the source at each call instead of keeping the pointer; the result may be null and callers
// must test it.
FMS2UserAuthentication* VixaVuradicareApplicationMgr::Auth() const {
    return m_authSource ? m_authSource() : nullptr;
}

// Returns a copy, so callers can walk it without the lock, though the list may have changed by
// then.
std::vector<VuradicareApplication> VixaVuradicareApplicationMgr::GetApplications() const {
    std::lock_guard lock(m_mutex);
    return m_applications;
}

// Without a SIPv2 sign-in, a connection manager or user settings the provisioned list stays empty,
// and the rest still runs: the old applications are replaced by none and the observed hosts are
// emptied. The result is true in each case.
bool VixaVuradicareApplicationMgr::RegisterApplications() {
    std::vector<VuradicareApplication> provisioned;
    FMS2UserAuthentication* auth = Auth();
    if (auth && auth->GetAuthAndConnType() == SIPv2) {
        if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip())
            if (std::shared_ptr<SipUserSettings> settings = sip->GetSipUserSettings())
                provisioned = settings->vuradicareApplications;
    }
    std::vector<VuradicareApplication> applications;
    for (const VuradicareApplication& record : provisioned) {
        // A duplicate has both the same name and the same URL, and the first one wins, whatever
        // its other fields hold. Records A/u1, A/u2, A/u1 leave A/u1 and A/u2.
        const bool seen = std::any_of(
            applications.begin(), applications.end(), [&](const VuradicareApplication& earlier) {
                return earlier.name == record.name && earlier.url == record.url;
            });
        if (!seen) applications.push_back(record);
    }
    // The stable sort keeps applications of the same name in their provisioned order, so the
    // indexes come out the same for the same input.
    std::stable_sort(applications.begin(), applications.end(),
                     [](const VuradicareApplication& a, const VuradicareApplication& b) {
                         return a.name < b.name;
                     });
    {
        std::lock_guard lock(m_mutex);
        m_applications = applications;
    }
    // The engine shows the client these hosts' requests and responses (framing refusals, the
    // imaging rewrite, 401s); of them, only the imaging host's background requests may be sent
    // elsewhere, so only they are held for the client (an upload anywhere else goes untouched).
    std::set<std::string> hosts;
    for (const VuradicareApplication& application : applications)
        hosts.insert(os::ToLower(HttpUtilURLParser::GetDomain(application.url)));
    std::set<std::string> redirected;
    // The imaging host is held for redirection only if one of the applications lives there;
    // otherwise the second set stays empty.
    if (const std::string imaging = BrowserLoadPolicy::ImagingHost(); hosts.count(imaging))
        redirected.insert(imaging);
    // Done before the events below, so that a load started in answer to them is already observed.
    CefSetObservedRequestHosts(hosts, redirected);

    EventHandler::InvokeEvent(
        "/healthcareApplication/setLaunchVuradicareApplicationInDefaultBrowser",
        Json::Value(g_stationConfig.LaunchCaredeckInSepBrowser()));
    for (const VuradicareApplication& application : applications) {
        // A nameless application is not announced but stays in the list, so it keeps its index and
        // its host is still observed.
        if (application.name.empty()) continue;
        Json::Value value(Json::objectValue);
        value["name"] = application.name;
        value["clientId"] = application.clientId;
        value["domainName"] = application.domainName;
        value["loadInDefaultBrowser"] = application.loadInDefaultBrowser;
        value["preload"] = application.preload;
        value["url"] = application.url;
        value["accessTokenRequestUrl"] = "";
        value["accessTokenRequestBody"] = "";
        value["legacyCaredeck"] = IsLegacyCaredeckApplication(application);
        value["accessToken"] = "";
        value["isDefault"] = application.isDefault;
        EventHandler::InvokeEvent("/healthcareApplication/registerApplication", value);
    }
    return true;
}

// The first entry with the URL's domain wins, so of two applications on one domain the lower index
// is given. On failure the index is -1.
bool VixaVuradicareApplicationMgr::FindApplicationIndexByUrl(const std::string& url,
                                                             int& index) const {
    index = -1;
    const std::string domain = os::ToLower(HttpUtilURLParser::GetDomain(url));
    // Without this test a URL with no domain would match an application whose URL has none either.
    if (domain.empty()) return false;
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_applications.size(); ++i) {
        if (os::ToLower(HttpUtilURLParser::GetDomain(m_applications[i].url)) == domain) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool VixaVuradicareApplicationMgr::WasAuthRequested(int index) const {
    std::lock_guard lock(m_mutex);
    return m_authRequested.count(index) != 0;
}

void VixaVuradicareApplicationMgr::AddAuthRequestedIndex(int index) {
    std::lock_guard lock(m_mutex);
    m_authRequested.insert(index);
}

int VixaVuradicareApplicationMgr::GetCurrentIndex() const {
    std::lock_guard lock(m_mutex);
    return m_currentIndex;
}

void VixaVuradicareApplicationMgr::SetCurrentIndex(int index) {
    std::lock_guard lock(m_mutex);
    m_currentIndex = index;
}

// A client ID rules an application out at once. The labels are looked for anywhere in the URL, and
// case counts; the last test asks whether the URL starts with the given word.
bool VixaVuradicareApplicationMgr::IsLegacyCaredeckApplication(
    const VuradicareApplication& application) {
    if (!application.clientId.empty()) return false;
    const std::string& url = application.url;
    return (Contains(url, HealthcareAppHosts::kLegacyShortLabel) ||
            Contains(url, HealthcareAppHosts::kLegacyLongLabel)) &&
           url.rfind(HealthcareAppHosts::kMakerDomainWord, 0) != 0;
}

// True means the popup was sent to the default browser; false leaves it to the caller. Legacy and
// training hosts need a sign-in address for the application on show, while an image viewer host is
// opened directly.
bool VixaVuradicareApplicationMgr::HandlePopupUrl(const std::string& url) {
    const PopupTarget target = ParsePopup(url);
    if (!target.web) return false;
    const bool legacy =
        target.https && target.host.rfind(HealthcareAppHosts::kLegacyLongLabel, 0) == 0;
    const bool training = Contains(target.host, HealthcareAppHosts::kTrainingLabel);
    // A host with both the training and the viewer label takes the sign-in path, because the
    // viewer label is tested only when the other two tests fail.
    if (!legacy && !training) {
        if (!Contains(target.host, HealthcareAppHosts::kImageViewerLabel)) return false;
        OpenOnOwnedThread(std::string(), url);
        return true;
    }
    int index = -1;
    if (!FindApplicationIndexByUrl(url, index)) return false;
    // Only the application on show; another one's popup goes on to the client handler.
    if (index != GetCurrentIndex()) return false;
    std::string ssoUrl;
    if (!GetCaredeckOneSsoUrl(index, ssoUrl)) return false;
    OpenOnOwnedThread(ssoUrl, url);
    return true;
}

// The wait between the two openings would hold up the caller, so both run on a separate thread
// that owns its copies of the strings. An empty ssoUrl skips the first opening and the wait.
void VixaVuradicareApplicationMgr::OpenOnOwnedThread(std::string ssoUrl, std::string url) {
    ownedthreads::Start([ssoUrl = std::move(ssoUrl), url = std::move(url)] {
        if (!ssoUrl.empty()) {
            ShellExecuteUtils::ShellExecuteAndCheckResult(nullptr, "open", ssoUrl.c_str(), nullptr,
                                                          nullptr, SW_SHOWNORMAL);
            // The browser signs in first, so that the page below opens signed in.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        ShellExecuteUtils::ShellExecuteAndCheckResult(nullptr, "open", url.c_str(), nullptr,
                                                      nullptr, SW_SHOWNORMAL);
    });
}

bool VixaVuradicareApplicationMgr::GetCaredeckOneSsoUrl(int index, std::string& ssoUrl) const {
    VuradicareApplication application;
    {
        std::lock_guard lock(m_mutex);
        // The index is checked again under the lock because the list may have been replaced since
        // the caller looked it up. The entry is copied so that the sign-in address is built
        // without holding the lock.
        if (index < 0 || static_cast<size_t>(index) >= m_applications.size()) return false;
        application = m_applications[static_cast<size_t>(index)];
    }
    if (!IsLegacyCaredeckApplication(application)) return false;
    return GetLegacyCaredeckSsoUrl(application, ssoUrl);
}

void VixaVuradicareApplicationMgr::ReloadAll() {
    EventHandler::InvokeEvent("/healthcareApplication/reloadAll");
}

// Empties the list and the current index together under one lock, so no reader sees an index into
// a list that is already gone.
bool VixaVuradicareApplicationMgr::ClearApplications() {
    {
        std::lock_guard lock(m_mutex);
        m_currentIndex = -1;
        m_applications.clear();
    }
    FrameLoadTracker::ForgetAllOpenedElsewhere();
    CefSetObservedRequestHosts({});
    FMS2UserAuthentication* auth = Auth();
    // The cookies stay when there is no authentication object or when an automatic login is due
    // after a restart.
    if (!auth || auth->IsAutomaticLoginOnRestartDue()) return true;
    if (CefRefPtr<CefCookieManager> cookies = CefCookieManager::GetGlobalManager(nullptr))
        cookies->DeleteCookies(CefString(), CefString(), nullptr);
    return true;
}
