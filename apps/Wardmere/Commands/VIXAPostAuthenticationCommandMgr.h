#pragma once
// Keeps the one session-start command that waits for the user to sign in. The session-start
// controller registers it; after sign-in the contact-list window takes, clears and runs it;
// a sign-out drops it so it cannot start a session for the next user.

#include <memory>

class SessionStartCommand;
struct VIXAPostAuthenticationCommandMgrIMPL;

class VIXAPostAuthenticationCommandMgr {
public:
    VIXAPostAuthenticationCommandMgr();
    virtual ~VIXAPostAuthenticationCommandMgr();

    // False for an empty command (an earlier pending command stays); otherwise replaces the
    // pending command.
    virtual bool RegisterPostAuthenticationStartCommand(
        std::shared_ptr<SessionStartCommand> command);
    // The pending command (it stays pending), or empty.
    virtual std::shared_ptr<SessionStartCommand> GetPostAuthenticationStartCommand();
    virtual void ClearPostAuthenticationStartCommand();

    // Called on sign-out: drops the pending command.
    void OnSignOut();

private:
    std::shared_ptr<VIXAPostAuthenticationCommandMgrIMPL> m_impl;
};
