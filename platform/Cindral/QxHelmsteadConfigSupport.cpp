// The two support chats of the station configuration: provisioned by the installation in the
// main INI file, unless the station set them itself.

#include "Brisolt/IniUtils.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace {
bool Provisioned(const char* key) {
    bool allowed = false;
    IniUtils::ReadValue<bool>(IniUtils::IniFile::GetVIXAIniPath(), "System", key, &allowed, false,
                              1024);
    return allowed;
}
}  // namespace

bool QxHelmsteadConfig::AllowLiveHelp() const {
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        if (m_allowLiveHelp) return *m_allowLiveHelp;
    }
    return Provisioned("AllowLiveHelp");
}

void QxHelmsteadConfig::SetAllowLiveHelp(bool allow) {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_allowLiveHelp = allow;
}

bool QxHelmsteadConfig::AllowLiveChat() const {
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        if (m_allowLiveChat) return *m_allowLiveChat;
    }
    return Provisioned("AllowLiveChat");
}

void QxHelmsteadConfig::SetAllowLiveChat(bool allow) {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_allowLiveChat = allow;
}
