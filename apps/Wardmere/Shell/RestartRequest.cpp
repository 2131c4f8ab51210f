// The restart request, WardmereApp::Restart and the relaunch at exit.

#include "apps/Wardmere/Shell/RestartRequest.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Shell/MainFrame.h"

#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"

#include <chrono>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxPaths.h"
#include "Cindral/UpdaterLauncher.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "cef/CefCookie.h"
#include "win32/MessageBox.h"
#include "win32/Sync.h"
#include "win32/Window.h"

std::string RestartRequest::BuildCommandLine() const {
    return CommandLineOptions::BuildCommandLine(m_userName, m_officialName, m_userAgentInfo,
                                                m_plurisence, m_plurisenceHost);
}

// Chooses what the next run is told about the user and the session. keepUserName wins over
// forgetUser. With both false and a SIP sign-in, the name is passed on and the result is true;
// with keepUserName true the same name is passed on, but the result is false.
bool FillRestartRequest(RestartRequest& request, const RestartState& state, bool keepEndpoint,
                        bool keepUserName, bool forgetUser) {
    bool automaticLogin = false;
    if (keepUserName) {
        request.m_userName = state.signedInUser;
    } else if (!forgetUser && state.signedInToSip) {
        request.m_userName = state.signedInUser;
        automaticLogin = true;
    } else {
        request.m_userName.clear();
    }
    if (keepEndpoint && state.connected) {
        request.m_officialName = state.endpointName;
        request.m_userAgentInfo = state.remoteUserAgent;
        // A multi-party mode of 2 with role 0 gives a joining process that is not the host; role 1
        // makes it the host.
        request.m_plurisence = state.multiPartyMode == 2;
        request.m_plurisenceHost = state.sessionRole == 1;
    } else {
        // Cleared explicitly, so that values from an earlier call cannot send the new process to
        // an old session.
        request.m_officialName.clear();
        request.m_userAgentInfo.clear();
        request.m_plurisence = false;
        request.m_plurisenceHost = false;
    }
    return automaticLogin;
}

// Only prepares the restart and asks the main window to close; the new process is started later by
// RelaunchOrForgetCookies, which reads m_restartRequest.
void WardmereApp::Restart(bool keepEndpoint, bool restartHelperPrograms, bool keepUserName,
                          bool forgetUser) {
    m_restartRequest.m_requested = true;
    if (restartHelperPrograms) {
        // The updater is ended before the launch below, which would otherwise find it running and
        // start nothing. The log monitor is ended but not started again here.
        const bool updaterEnded = QxApps::Terminate(QxApps::APP_UPDATER, 10000, false, false);
        QX_LOG("Called Terminate() on QXH Updater. Result: %d.", updaterEnded ? 1 : 0);
        QX_LOG("%s", "Calling Terminate() on QXHLogMon.");
        QxApps::Terminate(QxApps::APP_LOG_MONITOR, 10000, false, false);
        const bool updaterStarted = LaunchUpdaterIfNotRunning();
        QX_LOG("Called LaunchUpdaterIfNotRunning(). Result: %d.", updaterStarted ? 1 : 0);
    }
    // User and session are captured now, while both still exist; by the time of the relaunch the
    // window has been closed.
    RestartState state;
    if (m_pFMS2UserAuth) {
        state.signedInUser = m_pFMS2UserAuth->GetUserName();
        state.signedInToSip = m_pFMS2UserAuth->IsSipRegistered();
    }
    Gallwent& gallwent = Gallwent::Inst();
    state.connected = gallwent.IsConnected();
    if (state.connected) {
        state.endpointName = gallwent.GetConnectedEndpointName();
        // Without a SIP connection manager the user-agent text stays empty, and the rest of the
        // session is still recorded.
        if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip())
            sip->GetRemoteUserAgentInfo(state.remoteUserAgent);
        state.multiPartyMode = LastOutboundConnection::Copy().pluriSenceKind;
        state.sessionRole = gallwent.GetSessionRole();
    }
    const bool automaticLogin =
        FillRestartRequest(m_restartRequest, state, keepEndpoint, keepUserName, forgetUser);
    if (m_pFMS2UserAuth) m_pFMS2UserAuth->SetAutomaticLoginOnRestart(automaticLogin);
    // The close is confirmed, so it does not ask the page first; the restart itself happens at
    // exit. The frame belongs to the UI thread.
    auto closeConfirmed = [] {
        // The frame is looked up when the lambda runs, not when it is queued, because it may be
        // gone by then. The handle comparison makes sure the flag is set on the frame that
        // receives the close.
        MainFrame* frame = theApp.GetMainFrame();
        if (frame && frame->GetSafeHwnd() == g_mainFrameHwnd) frame->m_closeConfirmed = true;
        if (g_mainFrameHwnd) PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    };
    // On another thread the work is queued to the UI thread. If queuing fails, a plain WM_CLOSE is
    // posted without setting the flag, as the frame must not be touched from here.
    if (UiDispatcher::IsUiThread())
        closeConfirmed();
    else if (!UiDispatcher::Post(closeConfirmed) && g_mainFrameHwnd)
        PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
}

// Returns false only when the new process could not be started; a window that is merely slow to
// appear still counts as success.
bool WardmereApp::RelaunchOrForgetCookies() {
    if (!m_restartRequest.m_requested) {
        // Cookies are deleted only on a plain exit of a process whose type is 0. A restart skips
        // this branch and keeps them for the next run.
        if (g_processType == 0) {
            if (CefRefPtr<CefCookieManager> cookies = CefCookieManager::GetGlobalManager(nullptr))
                cookies->DeleteCookies("", "", nullptr);
        }
        return true;
    }
    QX_LOG("%s", "Restarting.");
    const std::string commandLine = m_restartRequest.BuildCommandLine();
    QX_LOG("Launching new KZ on shutdown (%s).", commandLine.c_str());
    std::string errorText;
    if (!QxApps::StartupApp(errorText, QxApps::APP_WARDMERE,
                            QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false), commandLine, 0,
                            false)) {
        QX_LOG("%s", "Failed to launch new KZ.");
        // The box has no owner window, as the main window may no longer exist at this stage.
        MessageBoxA(nullptr, GetUIManager().GetText(130).c_str(),
                    GetUIManager().GetText(127).c_str(), MB_OK);
        return false;
    }
    QX_LOG("%s", "New KZ launched, waiting for new KZ window to appear.");
    // A steady clock keeps the wait right even if the system time is changed meanwhile.
    const auto launched = std::chrono::steady_clock::now();
    for (;;) {
        // The window is looked for before the time is tested, so one that appears during the last
        // sleep is still found. A check at 29,950 ms sleeps once more, and the next one, at about
        // 30,050 ms, ends the wait.
        if (QxApps::FindWindowA(QxApps::APP_WARDMERE, true)) {
            QX_LOG("%s", "New KZ window appeared within timeout.");
            return true;
        }
        if (std::chrono::steady_clock::now() - launched > std::chrono::milliseconds(29999)) {
            QX_LOG("%s", "New KZ window did not appear within timeout.");
            return true;
        }
        Sleep(100);
    }
}
