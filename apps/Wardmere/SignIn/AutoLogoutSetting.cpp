/*
 * Writes one user's logout minutes to the main INI; the name becomes the section, so it is checked
 * before anything is written.
 */
#include "apps/Wardmere/SignIn/AutoLogoutSetting.h"

#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/Foundation/UserNameCheck.h"
#include "shared/lib/Brisolt/IniUtils.h"

bool SaveAutoLogoutMinutes(const std::string& userName, unsigned int minutes) {
    if (userName.empty() || !CheckUserName(userName, "auto-logout time")) return false;
    return IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), userName,
                                "AutoLogoutTimeInMinutes", minutes);
}
