/*
 * Stores the names and page settings of the station. The local name is one process-wide pair
 * behind its own mutex, while the remote name and the settings belong to the object. Each settings
 * call takes m_settingsMutex for itself, so two calls in a row are not one atomic step.
 */
#include "Cindral/QxHelmsteadConfig.h"

#include <mutex>

namespace {
struct LocalNames {
    std::mutex mutex;
    std::string shortName = "Helmstead";
    std::string fullName = "Helmstead Station";
};
// A function-local static is built on first use, thread-safely, so the name is available even
// during static initialisation elsewhere.
LocalNames& Local() {
    static LocalNames names;
    return names;
}
}  // namespace

QxHelmsteadConfig::QxHelmsteadConfig()
    : m_remoteShortName("Robot"), m_remoteFullName("YV Endpoint") {}

const char* QxHelmsteadConfig::getRemoteName(bool shortForm) const {
    return shortForm ? m_remoteShortName.c_str() : m_remoteFullName.c_str();
}

void QxHelmsteadConfig::setRemoteName(const std::string& shortName, const std::string& fullName) {
    m_remoteShortName = shortName;
    m_remoteFullName = fullName;
}

std::string QxHelmsteadConfig::GetLocalName(bool shortForm) {
    LocalNames& names = Local();
    std::lock_guard<std::mutex> lock(names.mutex);
    // The copy is made before the lock is released, so the caller's string is unaffected by a
    // later SetLocalName.
    return shortForm ? names.shortName : names.fullName;
}

void QxHelmsteadConfig::SetLocalName(const std::string& shortName, const std::string& fullName) {
    LocalNames& names = Local();
    std::lock_guard<std::mutex> lock(names.mutex);
    // Both forms change under one lock, but a caller fetching them with two GetLocalName calls may
    // still get one old and one new.
    names.shortName = shortName;
    names.fullName = fullName;
}

bool QxHelmsteadConfig::LaunchCaredeckInSepBrowser() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_launchCaredeckInSepBrowser;
}

// The overload with an argument writes the switch; the one without reads it.
void QxHelmsteadConfig::LaunchCaredeckInSepBrowser(bool separateBrowser) {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_launchCaredeckInSepBrowser = separateBrowser;
}

bool QxHelmsteadConfig::GetModernUiAlternativeVariant() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_modernUiAlternativeVariant;
}

void QxHelmsteadConfig::SetModernUiAlternativeVariant(bool alternative) {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_modernUiAlternativeVariant = alternative;
}

bool QxHelmsteadConfig::GetSaveMediaAutomatically() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_saveMediaAutomatically;
}

void QxHelmsteadConfig::SetSaveMediaAutomatically(bool automatically) {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_saveMediaAutomatically = automatically;
}

std::filesystem::path QxHelmsteadConfig::GetSaveMediaDirectoryPath() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_saveMediaDirectoryPath;
}

void QxHelmsteadConfig::SetSaveMediaDirectoryPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    // The text is stored as given: the folder is neither checked nor created, and an empty text
    // gives an empty path.
    m_saveMediaDirectoryPath = path;
}
