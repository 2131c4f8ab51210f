#pragma once
// The page's identity-provider routes: they forward to the application's IdpOauthManager (from
// the station services, empty while identity-provider login is not set up) and its fleet login
// object. Made once by the route table; they run on the REST tasks' threads, and the manager
// moves its work to the UI thread itself.
//
// Route table lines (prefix, then the routes):
//   IdpOauthController            "app/oauth":  "" GET Index, "" POST Create,
//                                               "auth-token-request-fail" POST AuthTokenRequestFail
//   IdpOauthCloseLoginController  "app/oauth/close-login": "" POST Create
//   IdpOauthInfoController        "app/oauth/info": "" GET Index
//   IdpOauthGetClaimController    "app/oauth/get-claim-from-token": "uuid" GET GetUUID, "username" POST GetUsername
//   IdpOauthLoginNavigateBackController "app/idp/navback": "" POST Create

#include <functional>

#include "cef/CefBrowser.h"
#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class FMS2UserAuthentication;
class StationServices;

class IdpOauthController {
public:
    static constexpr const char* kBasePath = "app/oauth";
    static void DeclareRoutes(ControllerRoute<IdpOauthController>& routes) {
        routes.CustomMethod("auth-token-request-fail", "POST",
                            &IdpOauthController::AuthTokenRequestFail);
    }
    IdpOauthController(StationServices& services, FMS2UserAuthentication* userAuth)
        : m_services(services), m_userAuth(userAuth) {}
    // The provider's redirect: its query goes to the manager; the answer has no content, so the
    // address with the authorization code never becomes a page.
    Response Index(const Request& request) const;
    // Shows the login page for the stored enterprise domain.
    Response Create(const Request& request) const;
    // The page's token request failed: reported to the fleet service.
    Response AuthTokenRequestFail(const Request& request) const;

private:
    StationServices& m_services;
    FMS2UserAuthentication* m_userAuth;  // the application's; outlives the routes
};

class IdpOauthCloseLoginController {
public:
    static constexpr const char* kBasePath = "app/oauth/close-login";
    explicit IdpOauthCloseLoginController(StationServices& services) : m_services(services) {}
    Response Create(const Request& request) const;

private:
    StationServices& m_services;
};

class IdpOauthInfoController {
public:
    static constexpr const char* kBasePath = "app/oauth/info";
    explicit IdpOauthInfoController(StationServices& services) : m_services(services) {}
    Response Index(const Request& request) const;

private:
    StationServices& m_services;
};

class IdpOauthGetClaimController {
public:
    static constexpr const char* kBasePath = "app/oauth/get-claim-from-token";
    static void DeclareRoutes(ControllerRoute<IdpOauthGetClaimController>& routes) {
        routes.CustomMethod("username", "POST", &IdpOauthGetClaimController::GetUsername);
        routes.CustomMethod("uuid", "GET", &IdpOauthGetClaimController::GetUUID);
    }
    explicit IdpOauthGetClaimController(FMS2UserAuthentication* userAuth) : m_userAuth(userAuth) {}
    Response GetUUID(const Request& request) const;
    Response GetUsername(const Request& request) const;

private:
    FMS2UserAuthentication* m_userAuth;
};

class IdpOauthLoginNavigateBackController {
public:
    static constexpr const char* kBasePath = "app/idp/navback";
    // idpMainFrame: the identity-provider browser's main frame (null without one).
    IdpOauthLoginNavigateBackController(StationServices& services,
                                        std::function<CefRefPtr<CefFrame>()> idpMainFrame)
        : m_services(services), m_idpMainFrame(std::move(idpMainFrame)) {}
    Response Create(const Request& request) const;

private:
    StationServices& m_services;
    std::function<CefRefPtr<CefFrame>()> m_idpMainFrame;
};
