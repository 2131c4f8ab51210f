/*
 * Starts a session from request parameters, for GET and POST alike. StartSession copies the
 * parameters, fills in a default role and wraps them in a command. It then executes the command,
 * or registers it with the post-authentication manager when the user is not signed in, or fails
 * when there is no manager. GET logs the resulting boolean and POST returns it.
 */
#include "apps/Wardmere/Controllers/SessionStartController.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/SessionEnvironment.h"
#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Foundation/SessionStartApiKeys.h"

struct SessionStartControllerIMPL {
    std::shared_ptr<SessionEnvironment> m_environment;
    FMS2UserAuthentication* m_pFMS2UserAuth = nullptr;  // not owned; lives as long as the app
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> m_postAuthCommandMgr;

    bool StartSession(const Request& request);
};

bool SessionStartControllerIMPL::StartSession(const Request& request) {
    namespace K = SessionStartApiKeys;
    auto params = std::make_shared<SessionStartCommandParams>();
    params->serial_number = request.Param(K::kSerialNumber);
    params->connect_url = request.Param(K::kConnectUrl);
    params->disconnect_url = request.Param(K::kDisconnectUrl);
    params->session_role = request.Param(K::kSessionRole);
    params->request_host_role = request.Param(K::kRequestHostRole);
    params->application_id = request.Param(K::kApplicationId);
    params->encounter_id = request.Param(K::kEncounterId);
    params->location_id = request.Param(K::kLocationId);
    params->reservation_id = request.Param(K::kReservationId);
    params->patient_id = request.Param(K::kPatientId);
    // An empty role becomes the environment's numeric default as decimal text, for example 2 as
    // "2"; the other parameters go on as received, even when empty.
    if (params->session_role.empty())
        params->session_role = std::to_string(m_environment->DefaultSessionRole());

    auto command = std::make_shared<SessionStartCommand>(m_environment, params);
    QX_LOG("%s", "Session Start Controller called...");

    // The null test must come first, because the sign-in test dereferences the pointer. Without an
    // authentication object the command runs at once.
    if (!m_pFMS2UserAuth || m_environment->IsUserSignedIn(*m_pFMS2UserAuth))
        return command->Execute();
    if (m_postAuthCommandMgr) {
        QX_LOG("%s",
               "User not logged in. Registering a post-authentication start session command.");
        // This result is the registration's, not that of Execute, so a POST can answer true before
        // the command has run.
        return m_postAuthCommandMgr->RegisterPostAuthenticationStartCommand(command);
    }
    QX_LOG("%s", "Failed to start session because configuration is invalid.");
    return false;
}

SessionStartController::SessionStartController(
    std::shared_ptr<SessionEnvironment> environment, FMS2UserAuthentication* userAuth,
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr)
    : m_impl(std::make_shared<SessionStartControllerIMPL>()) {
    m_impl->m_environment = std::move(environment);
    m_impl->m_pFMS2UserAuth = userAuth;
    m_impl->m_postAuthCommandMgr = std::move(postAuthCommandMgr);
}

Response SessionStartController::Index(const Request& request) {
    const bool ok = m_impl && m_impl->StartSession(request);
    QX_LOG("Start Session Command: %s", ok ? "success" : "failed");
    return Response::NoContent();
}

Response SessionStartController::Create(const Request& request) {
    const bool ok = m_impl && m_impl->StartSession(request);
    return Response::FromJson(Json::Value(ok));
}
