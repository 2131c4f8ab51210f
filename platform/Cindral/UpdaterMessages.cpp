/*
 * Looks the updater's window up anew for each notice, so no handle is kept that a restart of the
 * updater would make stale.
 */
#include "Cindral/UpdaterMessages.h"

#include "Anvelle/Logger.h"
#include "Cindral/QXHMsg.h"
#include "win32/Window.h"

BOOL PostMessageToUpdater(UINT code, LPARAM value) {
    HWND updater = FindWindowA(kUpdaterWindowClass, nullptr);
    if (!updater) {
        QX_LOG("Updater service not running; notice %u (%ld) not sent", code,
               static_cast<long>(value));
        return FALSE;
    }
    return QXHMsg::Post(updater, WM_TO_UPDATER_MSG, code, value);
}
