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
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/ProvisionedSettings.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/VixaReferenceHelpManager.h"
#include "win32/Constants.h"
#include "win32/Window.h"

bool WardmereApp::IsThemeOverrideSet() const {
    return IsStandardUserInterface() && g_stationConfig.GetModernUiAlternativeVariant();
}

void WardmereApp::ChangeGlobalTheme(int variant) {
    // The one theme change: stores the variant and tells the page and the identity-provider
    // header, so the page never shows a theme the settings do not hold.
    CefRefPtr<VixaCefSimpleHandler> header = GetIdpHeaderBrowserHandler();
    ProvisionedSettings::ChangeGlobalTheme(variant == 1, header ? header->GetMainFrame() : nullptr);
}

std::shared_ptr<VixaReferenceHelpManager> WardmereApp::GetReferenceHelpManager() const {
    // Made on first use: it reads the network environment, which start-up has settled by then.
    static const std::shared_ptr<VixaReferenceHelpManager> manager =
        std::make_shared<VixaReferenceHelpManager>();
    return manager;
}

void WardmereApp::ToggleMainWindowMaximized() {
    MainFrame* frame = GetMainFrame();
    if (!frame) return;
    if (frame->IsMaximized())
        frame->RestoreWindow(false, false, false);
    else
        frame->MaximizeWindow(false, false, false);
}
