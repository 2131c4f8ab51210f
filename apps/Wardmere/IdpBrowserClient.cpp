/*
 * Passes the end or failure of a browser load on to the OAuth manager through IdpPageLoaded. The
 * manager is held weakly, so events arriving after it is gone are dropped.
 */
#include "apps/Wardmere/IdpBrowserClient.h"

#include "apps/Wardmere/IdpOauthManager.h"
#include "cef/CefRequest.h"

IdpBrowserClient::IdpBrowserClient(PageCallCallback pageCallCallback, std::weak_ptr<IdpOauthManager> manager)
    : CefSimpleHandler(std::move(pageCallCallback)), m_manager(std::move(manager)) {}

void IdpBrowserClient::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int) {
    if (auto manager = m_manager.lock()) manager->IdpPageLoaded(true, frame ? frame->GetURL().ToString() : "", 0);
}

void IdpBrowserClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode errorCode, const CefString&,
                                   const CefString& failedUrl) {
    // An aborted load, such as one replaced by a newer navigation, is not a failure.
    if (errorCode == ERR_ABORTED) return;
    if (auto manager = m_manager.lock()) manager->IdpPageLoaded(false, failedUrl.ToString(), errorCode);
}
