#pragma once
// The identity-provider browser's client handler: the station's usual handler, which also
// tells the identity-provider manager about every finished load and every failed one (aborted
// loads aside: a new navigation or a stop aborts the one before, which is no failure). The
// usual handling of a failed load (its log line, an application's failure event) stays; a
// failure the manager takes does not send the browser back. Only the browser the handler
// holds reports: a provider page closed by the redirect has nothing left to load, so what it
// says on its way out is no failed load.
// UI thread (the engine's load callbacks).

#include <memory>

#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

class IdpOauthManager;

class IdpBrowserClient : public VixaCefSimpleHandler {
public:
    // The station's handler of kind 1 (page calls go to the main frame, checked by the policy).
    // manager: kept weakly; the application owns it.
    IdpBrowserClient(std::weak_ptr<IdpOauthManager> manager, StationServices& services);

    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   int httpStatusCode) override;

protected:
    bool ReportLoadFailure(CefRefPtr<CefBrowser> browser, const std::string& failedUrl,
                           int errorCode) override;

private:
    // The browser is the one this handler holds (not one closed and replaced).
    bool IsCurrent(const CefRefPtr<CefBrowser>& browser);

    std::weak_ptr<IdpOauthManager> m_manager;
};
