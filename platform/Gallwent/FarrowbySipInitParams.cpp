/*
 * Gathers the TURN server details of the current SIP connection and a session id into one
 * parameter object.
 */
#include "Gallwent/FarrowbySipInitParams.h"

#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"

// Returns null when there is no SIP connection manager or no SIP object, so callers must check the
// result.
std::shared_ptr<FarrowbySipInitParams> GetFarrowbySipInitParams(const std::string& sipSessionId) {
    if (!GallwentProxy::Inst().GetConnMgrSip()) return nullptr;
    std::shared_ptr<SipGallwent> sip = GetSipGallwent();
    if (!sip) return nullptr;
    auto params = std::make_shared<FarrowbySipInitParams>();
    const TurnServerInfo turn = sip->GetTurnServerInfo();
    params->turnDomain = turn.domain;
    params->turnUserName = turn.userName;
    params->turnPassword = turn.password;
    params->sipSessionId = sipSessionId;
    return params;
}
