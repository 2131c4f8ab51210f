/*
 * Attaches observers to the values of the SIP manager's model and detaches them again, and
 * classifies an endpoint by its user-agent text. Observe and StopObserving in a class go through
 * the same subjects, so what one attaches the other detaches, and a null manager turns both into
 * no-ops. The two robot predicates share one parse, which gives a valid version only for
 * user-agent types 6 and 7.
 */
#include "apps/Wardmere/RobotControl/SipObservers.h"

#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Foundation/UserAgentInfo.h"

namespace {

// Attaching and detaching both take their list from here, so a subject added to it is covered on
// both sides. The pointers lead into the manager's model and must not outlive it.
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

// A base's destructor detaches again: harmless after Attached<...> did, and it keeps a base
// that was attached by hand from being called once it is gone.

SipContactListObserver::SipContactListObserver(std::shared_ptr<SipGallwent> sipGallwent)
    : m_spSipGallwent(std::move(sipGallwent)) {}

SipContactListObserver::~SipContactListObserver() {
    // Members are destroyed only after this body has run, so the manager is still held while its
    // subject is told to detach.
    StopObserving();
}

void SipContactListObserver::Observe() {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipContactList.Attach(this);
}

void SipContactListObserver::StopObserving() {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipContactList.Detach(this);
}

SipRegistrationObserver::SipRegistrationObserver(std::shared_ptr<SipGallwent> sipGallwent)
    : m_spSipGallwent(std::move(sipGallwent)) {}

SipRegistrationObserver::~SipRegistrationObserver() {
    StopObserving();
}

void SipRegistrationObserver::Observe() {
    if (m_spSipGallwent)
        for (Subject* subject : RegistrationSubjects(*m_spSipGallwent)) subject->Attach(this);
}

void SipRegistrationObserver::StopObserving() {
    if (m_spSipGallwent)
        for (Subject* subject : RegistrationSubjects(*m_spSipGallwent)) subject->Detach(this);
}

SipStateObserver::SipStateObserver(std::shared_ptr<SipGallwent> sipGallwent)
    : m_spSipGallwent(std::move(sipGallwent)) {}

SipStateObserver::~SipStateObserver() {
    StopObserving();
}

void SipStateObserver::Observe() {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipState.Attach(this);
}

void SipStateObserver::StopObserving() {
    if (m_spSipGallwent) m_spSipGallwent->m_model.sipState.Detach(this);
}

bool IsRobotContactWithWebRtc(const std::string& userAgent, unsigned features) {
    const SoftwareVersion version = RobotVersion(userAgent);
    // Both halves are needed: features 0x41 passes the mask, yet an empty user agent still gives
    // false.
    return (features & 0x40) != 0 && version.IsValid();
}

bool IsRobotVersion40OrLater(const std::string& userAgent) {
    const SoftwareVersion version = RobotVersion(userAgent);
    // IsValid is asked first, so Parts() is read only for a parsed version. Only the first part
    // counts: 39.9 gives false and 40.0 gives true.
    return version.IsValid() && version.Parts()[0] > 39;
}
