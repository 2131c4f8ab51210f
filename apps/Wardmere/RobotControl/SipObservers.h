#pragma once
// Observers of the SIP connection manager's model (SipGallwent). Each base attaches itself to
// one group of the model's values for its whole life and keeps the manager's object alive
// until it has detached. Updates arrive on the thread that changed the value (as a rule the
// connection manager's own), so derived Update bodies only copy values and post messages.

#include <memory>
#include <string>

#include "Anvelle/Observer.h"

class SipGallwent;

class SipContactListObserver : public Observer {
public:
    explicit SipContactListObserver(std::shared_ptr<SipGallwent> sipGallwent);
    ~SipContactListObserver() override;
    void Update(Subject* subject) override = 0;

protected:
    std::shared_ptr<SipGallwent> m_spSipGallwent;
};

// Registration status, response code, reply, logging-out flag and SIP user settings.
class SipRegistrationObserver : public Observer {
public:
    explicit SipRegistrationObserver(std::shared_ptr<SipGallwent> sipGallwent);
    ~SipRegistrationObserver() override;
    void Update(Subject*) override {}

protected:
    std::shared_ptr<SipGallwent> m_spSipGallwent;
};

class SipStateObserver : public Observer {
public:
    explicit SipStateObserver(std::shared_ptr<SipGallwent> sipGallwent);
    ~SipStateObserver() override;
    void Update(Subject* subject) override = 0;

protected:
    std::shared_ptr<SipGallwent> m_spSipGallwent;
};

// A contact's media path: robots that speak WebRTC (feature bit 0x40, a robot endpoint with a
// readable version), and robots of software version 40 or later.
bool IsRobotContactWithWebRtc(const std::string& userAgent, unsigned features);
bool IsRobotVersion40OrLater(const std::string& userAgent);
