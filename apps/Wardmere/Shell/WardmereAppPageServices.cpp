// The application object's services that the page's REST routes use: theme, auto-logout
// time, restart and the reference help.

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <unistd.h>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaReferenceHelpManager.h"
#include "win32/Constants.h"
#include "win32/Window.h"

bool WardmereApp::IsThemeOverrideSet() const {
    return IsStandardUserInterface() && g_stationConfig.GetModernUiAlternativeVariant();
}

void WardmereApp::ChangeGlobalTheme(int variant) {
    if (!IsStandardUserInterface()) return;
    g_stationConfig.SetModernUiAlternativeVariant(variant == 1);
    QX_LOG("Theme variant set to %d.", variant);
}

std::shared_ptr<VixaReferenceHelpManager> WardmereApp::GetReferenceHelpManager() const {
    // Made on first use: it reads the network environment, which start-up has settled by then.
    static const std::shared_ptr<VixaReferenceHelpManager> manager =
        std::make_shared<VixaReferenceHelpManager>();
    return manager;
}
