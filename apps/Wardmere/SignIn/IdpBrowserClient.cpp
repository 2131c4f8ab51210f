/*
 * Passes the load results of one browser on to the sign-in manager, after the base handler has
 * done its own work, and drops results from any browser other than the one currently held.
 */
#include "apps/Wardmere/SignIn/IdpBrowserClient.h"

#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "cef/CefRequest.h"

IdpBrowserClient::IdpBrowserClient(std::weak_ptr<IdpOauthManager> manager,
                                   StationServices& services)
    : VixaCefSimpleHandler(kIdpBrowser, services, nullptr), m_manager(std::move(manager)) {
    RoutePageCallsToMainFrame();
}

// False while no browser is held, so a result arriving then is not reported.
bool IdpBrowserClient::IsCurrent(const CefRefPtr<CefBrowser>& browser) {
    CefRefPtr<CefBrowser> held = GetBrowser();
    return browser && held && held->IsSame(browser);
}

void IdpBrowserClient::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 int httpStatusCode) {
    VixaCefSimpleHandler::OnLoadEnd(browser, frame, httpStatusCode);
    if (!IsCurrent(browser)) return;
    if (auto manager = m_manager.lock())
        manager->IdpPageLoaded(true, frame ? frame->GetURL().ToString() : "", 0);
}

bool IdpBrowserClient::ReportLoadFailure(CefRefPtr<CefBrowser> browser,
                                         const std::string& failedUrl, int errorCode) {
    auto manager = m_manager.lock();
    if (!manager) return false;  // no manager: the browser goes back, as any other does
    // A browser no longer held still gets true: its failure is not reported, yet it is not sent
    // back either.
    if (IsCurrent(browser)) manager->IdpPageLoaded(false, failedUrl, errorCode);
    return true;
}
