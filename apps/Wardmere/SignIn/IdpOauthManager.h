#pragma once
// The identity-provider part of sign-in. Drives two extra browsers of the application: the
// header browser (the station's own sign-in page, first covering the client area with the
// page-load status, then a header strip) and the identity-provider browser (the provider's
// login pages below the strip). Supervises the provider's page loads (30-second time-out,
// retries, error pages) and turns the provider's redirect to "/app/oauth" into the page event
// "/idp/oauth/token-request", with which the page fetches the tokens.
//
// Threads: callers may be the UI thread, REST tasks or the timer queue; every operation runs
// on the UI thread (UiDispatcher), so the state and the browsers are only touched there. An
// operation that cannot reach the UI thread logs and answers false (or empty).
// Lifetime: one per program, held by the application in a shared pointer.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class IdpOauthHost;
class IdpOauthManagerImpl;

class IdpOauthManager {
public:
    // host: the application around the manager; it outlives the manager.
    explicit IdpOauthManager(IdpOauthHost* host);
    virtual ~IdpOauthManager();
    IdpOauthManager(const IdpOauthManager&) = delete;
    IdpOauthManager& operator=(const IdpOauthManager&) = delete;

    // Builds the provider configuration from the network environment; true when identity-
    // provider login is available (the application then creates the two handlers).
    virtual bool Initialize();
    virtual bool IsEnabled() { return true; }
    // The provider's redirect to app/oauth, with its decoded query parameters.
    virtual bool HandleIdpLoginResponse(std::map<std::string, std::string> query);
    // A new authorization URL (a fresh request) with "&provider=" or "&theme=" appended.
    virtual std::string GetAuthorizationUrl(const std::string& provider);
    virtual bool ShowLoginPage(const std::string& enterpriseDomain);
    virtual void SetEnterpriseDomain(const std::string& enterpriseDomain);
    virtual void CloseLogin();
    virtual bool IsIdpBrowserShown();
    virtual void LayoutIdpBrowsers();
    // From the identity-provider browser's handler: every finished load (true, the frame's
    // URL, 0) and every failed one but aborted loads (false, the URL, the error code).
    virtual void IdpPageLoaded(bool succeeded, const std::string& url, std::int32_t errorCode);
    virtual bool ShowIdpBrowserWithTimer(bool header, bool load);
    virtual bool LoadIdpPageUrl();
    virtual bool ShouldShowPageLoadStatus();
    virtual void ResetErrorCode();

    // The page-load time-out in milliseconds.
    static constexpr std::uint32_t kPageLoadTimeoutMs = 30000;

private:
    std::shared_ptr<IdpOauthManagerImpl> m_impl;
};
