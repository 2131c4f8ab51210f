// WardmereApp::CloseApplication: what the station saves and stops when it closes.

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/AutoLogoutSetting.h"
#include "apps/Wardmere/Stethoscope/StethoscopeShellSteps.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

void WardmereApp::CloseApplication() {
    QX_LOG("%s", "Closing helmstead application");
    if (m_closing.exchange(true)) return;  // once per process
    StethoscopeShellSteps::OnCloseApplication();
    StopFarrowby(false);
    m_farrowby.OneTimeFinalizeM5T();
    Gallwent::Shutdown();
    QX_LOG("Saving configuration data for %s", g_userPreferences.GetUserName().c_str());
    if (m_pFMS2UserAuth && !m_pFMS2UserAuth->GetUserName().empty())
        SaveAutoLogoutMinutes(m_pFMS2UserAuth->GetUserName(),
                              static_cast<unsigned int>(m_autoLogoutMinutes));
    g_userPreferences.save();
    g_systemPreferences.Save();
    if (m_pFMS2UserAuth) m_pFMS2UserAuth->SaveCacheAndLogout();
    // A session cut short by the close still gets its task-log line; media left in the
    // temporary folder is offered for saving before the browsers go.
    g_userTaskLog.CloseEntry(nullptr);
    CheckUnsavedMedia(g_mainFrameHwnd, m_pFMS2UserAuth ? m_pFMS2UserAuth->GetUserName()
                                                       : g_userPreferences.GetUserName());
    for (const CefRefPtr<VixaCefSimpleHandler>& handler :
         {m_idpBrowserHandler, m_idpHeaderBrowserHandler, m_mainBrowserHandler}) {
        if (!handler) continue;
        handler->CloseSecondaryBrowsers(true);
        handler->CloseAllBrowsers(true);
    }
}
