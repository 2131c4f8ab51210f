/*
 * Holds the installation's support contact, phone number and partner-edition settings in
 * process-wide variables, next to fixed product texts. One mutex guards all the variables, and the
 * getters return copies, so a returned text stays valid after a later set.
 */
#include "Brisolt/QxInfoUtil.h"

#include <mutex>

#include "Anvelle/Logger.h"

namespace {
std::mutex g_mutex;
// Constructed on first use, so it also works while other static objects are being initialised. The
// returned reference may be used only with g_mutex held.
std::string& Contact() {
    static std::string contact = "Morvessa Vuradi Technical Support";
    return contact;
}
}  // namespace

std::string QxInfoUtil::getTechSupportContact() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Contact();
}

void QxInfoUtil::setTechSupportContact(const std::string& contact) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Contact() = contact;
}

namespace {
std::string& PhoneNumber() {
    static std::string number;
    return number;
}
bool g_partnerEdition = false;
std::string& PartnerDomain() {
    static std::string domain;
    return domain;
}
}  // namespace

std::string QxInfoUtil::getTechSupportPhoneNumber() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return PhoneNumber();
}

void QxInfoUtil::setTechSupportPhoneNumber(const std::string& number) {
    std::lock_guard<std::mutex> lock(g_mutex);
    PhoneNumber() = number;
}

bool QxInfoUtil::IsCavrelDLKZ() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_partnerEdition;
}

std::string QxInfoUtil::GetCavrelEnterpriseDomain() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return PartnerDomain();
}

void QxInfoUtil::setPartnerEdition(bool partner, const std::string& enterpriseDomain) {
    // The flag and the domain change under one lock.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_partnerEdition = partner;
    PartnerDomain() = enterpriseDomain;
}

bool QxInfoUtil::GetVersionString(std::string& version, std::string& build,
                                  const std::string& path) {
    // On failure version and build keep what the caller had in them.
    if (!path.empty()) {
        QX_LOG("No version information in %s", path.c_str());
        return false;
    }
    version = kProductVersion;
    build = kProductBuild;
    return true;
}

std::string QxInfoUtil::GetKzSystemType() {
    return "Helmstead";
}

std::string QxInfoUtil::getCompanyName(bool shortForm) {
    // IsCavrelDLKZ takes g_mutex itself. The mutex is not recursive, so this must not be called
    // with the lock already held.
    if (IsCavrelDLKZ()) return "Cavrel";
    return shortForm ? "Morvessa" : "Morvessa Vuradi";
}
