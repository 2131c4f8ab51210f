/*
 * Sends the user back to a sign-in page and gives the page the user's display name. The first two
 * routes share one callback and differ only in the flag they pass, while the identity-provider
 * route goes through the manager. The navigation routes answer true even when the callback or
 * manager is absent.
 */
#include "apps/Wardmere/Controllers/NavigationController.h"

#include <json/json.h>

#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"

Response NavigationController::NavigateToLogin(const Request&) const {
    // The flag is keepDomain: false here, true for the enterprise login below.
    if (m_setEnterpriseDomainAndSignIn) m_setEnterpriseDomainAndSignIn(false);
    return Response::FromJson(Json::Value(true));
}

Response NavigationController::NavigateToEnterpriseLogin(const Request&) const {
    if (m_setEnterpriseDomainAndSignIn) m_setEnterpriseDomainAndSignIn(true);
    return Response::FromJson(Json::Value(true));
}

Response NavigationController::NavigateToIdpLogin(const Request&) const {
    if (auto idp = m_services.GetIdpOauthManager()) idp->LoadIdpPageUrl();
    return Response::FromJson(Json::Value(true));
}

Response UserInfoController::GetDisplayName(const Request&) const {
    Json::Value value(Json::objectValue);
    value["displayName"] = m_userAuth ? m_userAuth->GetDisplayName() : std::string();
    return Response::FromJson(value);
}
