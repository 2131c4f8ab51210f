#include "apps/Wardmere/SignIn/IdpBrowserClient.h"

#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "cef/CefRequest.h"

IdpBrowserClient::IdpBrowserClient(std::weak_ptr<IdpOauthManager> manager)
    : VixaCefSimpleHandler(kIdpBrowser, nullptr), m_manager(std::move(manager)) {
    RoutePageCallsToMainFrame();
}

void IdpBrowserClient::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 int httpStatusCode) {
    VixaCefSimpleHandler::OnLoadEnd(browser, frame, httpStatusCode);
    if (auto manager = m_manager.lock())
        manager->IdpPageLoaded(true, frame ? frame->GetURL().ToString() : "", 0);
}

void IdpBrowserClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode errorCode,
                                   const CefString&, const CefString& failedUrl) {
    if (errorCode == ERR_ABORTED) return;
    if (auto manager = m_manager.lock())
        manager->IdpPageLoaded(false, failedUrl.ToString(), errorCode);
}
