// The main frame's part of the updater's messages and install prompt, and the reload of the
// healthcare applications after a renderer crash. UI thread.

#include "Anvelle/Logger.h"
#include "Cindral/UpdaterMessages.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"

// Builds the prompt on the first call and keeps it in m_updatePrompt, so the update methods below
// share one object and its state. The callbacks capture this frame and must not outlive it.
// blockedWindow is a plain handle read at that first call: if the view has no window yet it stays
// null, because the links are not built again.
UpdatePrompt& MainFrame::GetUpdatePrompt() {
    if (!m_updatePrompt) {
        UpdatePrompt::Links links;
        links.frame = this;
        links.blockedWindow = m_view.GetSafeHwnd();
        // A connection still being set up counts as busy, just like a live session.
        links.sessionBusy = [] {
            return Gallwent::Inst().IsConnectionPending() || Gallwent::Inst().IsConnected();
        };
        links.frameEnabled = [this] { return ::IsWindowEnabled(m_hWnd) != FALSE; };
        // Posted, not sent, so the close is handled from the message loop after the prompt's own
        // code has returned.
        links.closeStation = [this] { PostMessage(WM_CLOSE, 0, 0); };
        links.notifyUpdater = [](UINT code, LPARAM value) { PostMessageToUpdater(code, value); };
        links.userAuthentication = [] { return theApp.m_pFMS2UserAuth; };
        links.fetchAccessToken = [] {
            return MessagingClient<VixaToQxhUpdaterPipe>::RequestString(
                VixaToQxhUpdaterPipe::REQUEST_ACCESS_TOKEN, "");
        };
        links.ReportUnconnected();
        m_updatePrompt = std::make_unique<UpdatePrompt>(std::move(links));
    }
    return *m_updatePrompt;
}

void MainFrame::MaybeShowUpdateDialog() {
    GetUpdatePrompt().MaybeShowUpdateDialog();
}

void MainFrame::DismissInstallPrompt() {
    GetUpdatePrompt().DismissInstallPrompt();
}

LRESULT MainFrame::OnFromUpdaterMsg(WPARAM code, LPARAM) {
    return GetUpdatePrompt().OnFromUpdaterMsg(code);
}

LRESULT MainFrame::OnReloadAllVuradicareApps(WPARAM, LPARAM) {
    // The local shared_ptr keeps the manager alive until ReloadAll returns. With no manager the
    // message does nothing.
    if (std::shared_ptr<VixaVuradicareApplicationMgr> manager = theApp.GetVuradicareAppManager())
        manager->ReloadAll();
    return 0;
}
