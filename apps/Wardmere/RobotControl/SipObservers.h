#pragma once
// Observers of the SIP connection manager's model (SipGallwent). Each base watches one group of
// the model's values and keeps the manager's object alive until it has detached. Updates arrive
// on the thread that changed the value (as a rule the connection manager's own), so derived
// Update bodies only copy values and post messages, and an observer is made as Attached<...>:
// watching starts once the whole object exists and stops before any of it is destroyed.

#include <memory>
#include <string>
#include <utility>

#include "Anvelle/Observer.h"

class SipGallwent;

class SipContactListObserver : public Observer {
public:
    explicit SipContactListObserver(std::shared_ptr<SipGallwent> sipGallwent);
    ~SipContactListObserver() override;
    void Update(Subject* subject) override = 0;

    // Attached<...> calls these; a base attaches nothing by itself.
    void Observe();
    void StopObserving();

protected:
    std::shared_ptr<SipGallwent> m_spSipGallwent;
};

// Registration status, response code, reply, logging-out flag and SIP user settings.
class SipRegistrationObserver : public Observer {
public:
    explicit SipRegistrationObserver(std::shared_ptr<SipGallwent> sipGallwent);
    ~SipRegistrationObserver() override;
    void Update(Subject*) override {}

    // Attached<...> calls these; a base attaches nothing by itself.
    void Observe();
    void StopObserving();

protected:
    std::shared_ptr<SipGallwent> m_spSipGallwent;
};

class SipStateObserver : public Observer {
public:
    explicit SipStateObserver(std::shared_ptr<SipGallwent> sipGallwent);
    ~SipStateObserver() override;
    void Update(Subject* subject) override = 0;

    // Attached<...> calls these; a base attaches nothing by itself.
    void Observe();
    void StopObserving();

protected:
    std::shared_ptr<SipGallwent> m_spSipGallwent;
};

// An observer of one of the bases above, attached for its whole life. Another thread may notify
// at any moment, so attaching in a base's constructor would let it call an object whose derived
// part does not exist yet (and detaching in the base's destructor, one whose part is gone).
template <class SipObserver>
class Attached final : public SipObserver {
public:
    template <class... Args>
    explicit Attached(Args&&... args) : SipObserver(std::forward<Args>(args)...) {
        this->Observe();
    }
    ~Attached() override { this->StopObserving(); }
};

// A contact's media path: robots that speak WebRTC (feature bit 0x40, a robot endpoint with a
// readable version), and robots of software version 40 or later.
bool IsRobotContactWithWebRtc(const std::string& userAgent, unsigned features);
bool IsRobotVersion40OrLater(const std::string& userAgent);
