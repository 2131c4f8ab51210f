/*
 * Looks for the updater first and tries a start only when it is not found. The reason for a
 * failure goes to the log; the caller just gets false.
 */
#include "Cindral/UpdaterLauncher.h"

#include <string>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxPaths.h"

bool LaunchUpdaterIfNotRunning() {
    if (QxApps::FindWindowA(QxApps::APP_UPDATER, false)) return true;
    std::string errorText;
    if (QxApps::StartupApp(errorText, QxApps::APP_UPDATER,
                           QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false), "", 0, false))
        return true;
    QX_LOG("WARNING: The updater is not running and could not be started: %s", errorText.c_str());
    return false;
}
