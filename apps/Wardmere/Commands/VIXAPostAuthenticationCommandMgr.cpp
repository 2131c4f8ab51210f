/*
 * Holds a single slot for a session start that must wait for sign-in, with a mutex around each
 * access to it. Registering replaces what is in the slot, reading hands out shared ownership
 * without emptying it, and clearing or signing out empties it. A caller that runs the command must
 * therefore clear it as well, or it stays pending.
 */
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"

#include <mutex>
#include <utility>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/SessionStartCommand.h"

struct VIXAPostAuthenticationCommandMgrIMPL {
    std::shared_ptr<SessionStartCommand> m_pendingCommand;
    std::mutex m_lock;  // guards m_pendingCommand; never held while a command runs
};

VIXAPostAuthenticationCommandMgr::VIXAPostAuthenticationCommandMgr()
    : m_impl(std::make_shared<VIXAPostAuthenticationCommandMgrIMPL>()) {}

VIXAPostAuthenticationCommandMgr::~VIXAPostAuthenticationCommandMgr() = default;

bool VIXAPostAuthenticationCommandMgr::RegisterPostAuthenticationStartCommand(
    std::shared_ptr<SessionStartCommand> command) {
    QX_LOG("%s", "Registering post authentication command.");
    if (!command || !m_impl) {
        QX_LOG("%s", "Registering post authentication command: Failed");
        return false;
    }
    QX_LOG("%s", "Registering post authentication command: Success");
    std::shared_ptr<SessionStartCommand> previous;  // released outside the lock
    // Declared after previous, so it is destroyed first: the mutex is free again before the
    // replaced command can be destroyed.
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    previous = std::exchange(m_impl->m_pendingCommand, std::move(command));
    return true;
}

std::shared_ptr<SessionStartCommand>
VIXAPostAuthenticationCommandMgr::GetPostAuthenticationStartCommand() {
    if (!m_impl) return nullptr;
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    // The returned pointer shares ownership, so the command survives a clear or a replacement made
    // while the caller still uses it.
    return m_impl->m_pendingCommand;
}

void VIXAPostAuthenticationCommandMgr::ClearPostAuthenticationStartCommand() {
    if (!m_impl) return;
    std::shared_ptr<SessionStartCommand> dropped;
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    dropped.swap(m_impl->m_pendingCommand);
}

void VIXAPostAuthenticationCommandMgr::OnSignOut() {
    // The check only decides whether to log; the slot is cleared either way.
    if (GetPostAuthenticationStartCommand())
        QX_LOG("%s", "Dropping the pending session start at sign-out.");
    ClearPostAuthenticationStartCommand();
}
