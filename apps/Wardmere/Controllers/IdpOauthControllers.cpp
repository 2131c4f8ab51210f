/*
 * Answers the page's sign-in calls by handing them to the identity-provider manager, which is
 * fetched from the station services on each call that needs it and may be empty. Without a manager
 * the handlers skip that work and still answer. The claim handlers work without the manager: they
 * decode a token, either the stored one or one from the request body, and reply with an empty text
 * when the claim can't be read.
 */
#include "apps/Wardmere/Controllers/IdpOauthControllers.h"

#include <json/json.h>

#include <map>

#include "Anvelle/JwtDecoder.h"
#include "Anvelle/Logger.h"
#include "Brisolt/QxInfoUtil.h"
#include "Hobrin/Hobrin.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"

namespace {
constexpr int kConnectionFailureEvent = 11;

Json::Value Member(const Json::Value& body, const char* name) {
    // A null body reads as an empty object; any other non-object fails (jsoncpp's check).
    return body.isNull() ? Json::Value() : body[name];
}
}  // namespace

Response IdpOauthController::Index(const Request& request) const {
    // A copy, because the request is const: it can be moved on to the manager without touching the
    // request.
    std::map<std::string, std::string> query(request.params.begin(), request.params.end());
    // Only that it came: the query carries the authorization code.
    QX_LOG("%s", "Identity provider's redirect received.");
    if (auto idp = m_services.GetIdpOauthManager()) idp->HandleIdpLoginResponse(std::move(query));
    // No content: the browser stays on the provider's page, so the address that carries the
    // code never becomes a page Chromium records (history, sessions, closed tabs, usage).
    return Response::NoContent();
}

Response IdpOauthController::Create(const Request&) const {
    auto idp = m_services.GetIdpOauthManager();
    // Without a fleet login object the domain is the empty text, and the manager is still asked to
    // show the page.
    const std::string domain = m_userAuth ? m_userAuth->GetEnterpriseDomain() : std::string();
    // The reply is ShowLoginPage's own result as true or false; without a manager the call is
    // skipped and the reply is false.
    return Response::FromJson(Json::Value(idp && idp->ShowLoginPage(domain)));
}

Response IdpOauthController::AuthTokenRequestFail(const Request& request) const {
    // A missing or null message reads as the empty text and is still reported. An array or object
    // throws here, so nothing is reported then.
    const std::string message = Member(request.GetJsonBody(), "failureMessage").asString();
    Hobrin::ReportQuellinEvent(kConnectionFailureEvent, 2, message, 0, 0, 4, 2);
    return Response::FromJson(Json::Value(true));
}

Response IdpOauthCloseLoginController::Create(const Request&) const {
    if (auto idp = m_services.GetIdpOauthManager()) idp->CloseLogin();
    // True also when there was no manager and so nothing to close.
    return Response::FromJson(Json::Value(true));
}

Response IdpOauthInfoController::Index(const Request&) const {
    auto idp = m_services.GetIdpOauthManager();
    // A null reply, not an object, lets the page tell "no manager" from a status of false.
    if (!idp) return Response::FromJson(Json::Value());
    Json::Value value(Json::objectValue);
    value["showIdpPageLoadStatus"] = idp->ShouldShowPageLoadStatus();
    return Response::FromJson(value);
}

Response IdpOauthGetClaimController::GetUUID(const Request&) const {
    // The token comes from the fleet login object, not from the request; without that object the
    // decoder gets an empty text.
    const std::optional<std::string> uuid =
        JwtDecoder(m_userAuth ? m_userAuth->GetAuthToken() : std::string()).GetSubClaim();
    Json::Value value(Json::objectValue);
    // An absent claim and an empty one are treated alike, so the reply has "uuid" as a text in
    // both cases.
    if (uuid && !uuid->empty()) {
        value["uuid"] = *uuid;
    } else {
        QX_LOG("%s", "IdpOauthGetClaimController:GetUUID() Failed to extract uuid from JWT.");
        value["uuid"] = "";
    }
    return Response::FromJson(value);
}

Response IdpOauthGetClaimController::GetUsername(const Request& request) const {
    // Unlike GetUUID, this decodes a token the page sends in the body, not the stored one.
    const std::string token = Member(request.GetJsonBody(), "accessToken").asString();
    const std::optional<std::string> name = JwtDecoder(token).GetPreferredUsernameClaim();
    Json::Value value(Json::objectValue);
    if (name && !name->empty()) {
        value["username"] = *name;
    } else {
        QX_LOG("%s",
               "IdpOauthGetClaimController:GetUsername() Failed to extract username from JWT.");
        value["username"] = "";
    }
    return Response::FromJson(value);
}

Response IdpOauthLoginNavigateBackController::Create(const Request&) const {
    auto idp = m_services.GetIdpOauthManager();
    // This case shows the login page through the manager and returns before the browser frame is
    // looked at; the result of ShowLoginPage is not passed on.
    if (QxInfoUtil::IsCavrelDLKZ()) {
        if (idp) idp->ShowLoginPage(QxInfoUtil::GetCavrelEnterpriseDomain());
        return Response::FromJson(Json::Value(true));
    }
    // The function may be unset or may return null; both end in the log line below and a reply of
    // true.
    CefRefPtr<CefFrame> frame = m_idpMainFrame ? m_idpMainFrame() : nullptr;
    if (!frame) {
        QX_LOG("%s", "Failed to load URL on IdP Login Browser. Cef Client not defined.");
        return Response::FromJson(Json::Value(true));
    }
    // The URL is empty without a manager as well as when none could be built. The frame then keeps
    // the page it has.
    const std::string url = idp ? idp->GetAuthorizationUrl("") : std::string();
    if (url.empty())
        QX_LOG("%s",
               "Failed to generate valid authorization URL. Skipping redirect to IdP Login page.");
    else
        frame->LoadURL(url);
    return Response::FromJson(Json::Value(true));
}
