/*
 * Looks up the transport input level in the video INI at each call; the object keeps no copy.
 */
#include "Brisolt/IniUtils.h"
#include "Cindral/QxRobotConfig.h"
#include "shared/lib/Brisolt/IniUtils.h"

bool QxRobotConfig::GetTransportAudioInLineLevel() {
    bool lineLevel = false;
    IniUtils::ReadValue<bool>(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                              "TransportAudioInLineLevel", &lineLevel, false, 1024);
    return lineLevel;
}
