#pragma once
// The identity-provider browser's client handler: the station's usual handler, which also
// tells the identity-provider manager about every finished load and every failed one (aborted
// loads aside: a new navigation or a stop aborts the one before, which is no failure).
// UI thread (the engine's load callbacks).

#include <memory>

#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

class IdpOauthManager;

class IdpBrowserClient : public VixaCefSimpleHandler {
public:
    // The station's handler of kind 1 (page calls go to the main frame, checked by the policy).
    // manager: kept weakly; the application owns it.
    explicit IdpBrowserClient(std::weak_ptr<IdpOauthManager> manager);

    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

private:
    std::weak_ptr<IdpOauthManager> m_manager;
};
