/*
 * Keeps a running failure count for one user name, dropping it when the name changes or the gap
 * grows too long.
 */
#include "apps/Wardmere/KzAppModules/LoginLockoutRecord.h"

#include "Anvelle/TimeUtils.h"

void LoginLockoutRecord::Reset() {
    failureCount = 0;
    lastFailureTime = 0;
    userName.clear();
}

bool LoginLockoutRecord::RecordFailure(const std::string& name) {
    return RecordFailure(name, TimeUtils::GetCurTime());
}

bool LoginLockoutRecord::RecordFailure(const std::string& name, uint32_t now) {
    if (!userName.empty() && userName != name) failureCount = 0;
    userName = name;
    // Unsigned subtraction survives a clock wrap: from 4294967000 to 704 is 1000 ms.
    if (lastFailureTime != 0 && now - lastFailureTime > WindowMs) failureCount = 0;
    ++failureCount;
    lastFailureTime = now;
    if (failureCount < FailuresBeforeLockout) return false;
    failureCount = 0;
    return true;
}
