#pragma once
// "app/navigate/...": back to a sign-in page, or a reload of the identity-provider page.
// Route table lines: NavigationController "app/navigate": "to-login" POST NavigateToLogin,
//   "to-enterprise-login" POST NavigateToEnterpriseLogin, "to-idp-login" POST NavigateToIdpLogin
//   UserInfoController "app/user-info": "get-display-name" GET GetDisplayName

#include <functional>

#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class FMS2UserAuthentication;
class StationServices;

class NavigationController {
public:
    static constexpr const char* kBasePath = "app/navigate";
    static void DeclareRoutes(ControllerRoute<NavigationController>& routes) {
        routes.CustomMethod("to-login", "POST", &NavigationController::NavigateToLogin);
        routes.CustomMethod("to-enterprise-login", "POST",
                            &NavigationController::NavigateToEnterpriseLogin);
        routes.CustomMethod("to-idp-login", "POST", &NavigationController::NavigateToIdpLogin);
    }
    // setEnterpriseDomainAndSignIn: WardmereApp::SetEnterpriseDomainAndSignIn (keep-domain flag);
    // the identity-provider page comes from the services' manager.
    NavigationController(StationServices& services,
                         std::function<void(bool keepDomain)> setEnterpriseDomainAndSignIn)
        : m_services(services),
          m_setEnterpriseDomainAndSignIn(std::move(setEnterpriseDomainAndSignIn)) {}
    Response NavigateToLogin(const Request& request) const;
    Response NavigateToEnterpriseLogin(const Request& request) const;
    Response NavigateToIdpLogin(const Request& request) const;

private:
    StationServices& m_services;
    std::function<void(bool)> m_setEnterpriseDomainAndSignIn;
};

class UserInfoController {
public:
    static constexpr const char* kBasePath = "app/user-info";
    static void DeclareRoutes(ControllerRoute<UserInfoController>& routes) {
        routes.CustomMethod("get-display-name", "GET", &UserInfoController::GetDisplayName);
    }
    explicit UserInfoController(FMS2UserAuthentication* userAuth) : m_userAuth(userAuth) {}
    Response GetDisplayName(const Request& request) const;

private:
    FMS2UserAuthentication* m_userAuth;
};
