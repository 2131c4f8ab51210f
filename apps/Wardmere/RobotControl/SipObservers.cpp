#include "apps/Wardmere/RobotControl/SipObservers.h"

#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Foundation/UserAgentInfo.h"

namespace {

std::vector<Subject*> RegistrationSubjects(SipGallwent& sip) {
    auto& model = sip.m_model;
    return {&model.registrationStatus, &model.registrationResponseCode, &model.registrationReply,
            &model.loggingOut, &model.sipUserSettings};
}

// The robot's version from its user-agent text; invalid for any other endpoint.
SoftwareVersion RobotVersion(const std::string& userAgent) {
    if (userAgent.empty()) return {};
    UserAgentInfo info;
    if (info.Parse(userAgent) && (info.type == 6 || info.type == 7)) return info.version;
    return {};
}

}  // namespace

SipContactListObserver::SipContactListObserver(std::shared_ptr<SipGallwent> sipGallwent)
    : m_spSipGallwent(std::move(sipGallwent)) {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipContactList.Attach(this);
}

SipContactListObserver::~SipContactListObserver() {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipContactList.Detach(this);
}

SipRegistrationObserver::SipRegistrationObserver(std::shared_ptr<SipGallwent> sipGallwent)
    : m_spSipGallwent(std::move(sipGallwent)) {
    if (m_spSipGallwent)
        for (Subject* subject : RegistrationSubjects(*m_spSipGallwent)) subject->Attach(this);
}

SipRegistrationObserver::~SipRegistrationObserver() {
    if (m_spSipGallwent)
        for (Subject* subject : RegistrationSubjects(*m_spSipGallwent)) subject->Detach(this);
}

SipStateObserver::SipStateObserver(std::shared_ptr<SipGallwent> sipGallwent)
    : m_spSipGallwent(std::move(sipGallwent)) {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipState.Attach(this);
}

SipStateObserver::~SipStateObserver() {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipState.Detach(this);
}

bool IsRobotContactWithWebRtc(const std::string& userAgent, unsigned features) {
    const SoftwareVersion version = RobotVersion(userAgent);
    return (features & 0x40) != 0 && version.IsValid();
}

bool IsRobotVersion40OrLater(const std::string& userAgent) {
    const SoftwareVersion version = RobotVersion(userAgent);
    return version.IsValid() && version.Parts()[0] > 39;
}
