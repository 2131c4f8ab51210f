/*
 * Turns the updater's codes into a prompt, a stored token or a page event, and sends the user's
 * answer back. OnFromUpdaterMsg is the way in; a ready update goes on to MaybeShowUpdateDialog,
 * which opens the dialog or sets m_updatePending. The dialog's two callbacks lead to InstallNow
 * and InstallLater, and both check the session again because one may have started while the prompt
 * was open.
 */
#include "apps/Wardmere/Shell/UpdatePrompt.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Hobrin/Hobrin.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/WebHost/VixaMsgBoxInstallPromptDlg.h"

namespace {
constexpr UINT kInstallAnswerNotice = 6;
}  // namespace

UpdatePrompt::UpdatePrompt(Links links) : m_links(std::move(links)) {}

UpdatePrompt::~UpdatePrompt() {
    // The window is destroyed while its dialog object still exists; m_dialog frees the object
    // after this body.
    if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
}

bool UpdatePrompt::SessionBusy() const {
    return m_links.sessionBusy();
}

bool UpdatePrompt::PromptVisible() const {
    return m_dialog && m_dialog->GetSafeHwnd() && m_dialog->IsWindowVisible();
}

LRESULT UpdatePrompt::OnFromUpdaterMsg(WPARAM code) {
    switch (code) {
        case kUpdateReady:
            MaybeShowUpdateDialog();
            break;
        case kTokenReady: {
            const std::optional<std::string> token = m_links.fetchAccessToken();
            FMS2UserAuthentication* auth = m_links.userAuthentication();
            // No answer and an empty token are treated alike, so the token in use is not
            // overwritten with an empty one.
            if (!token || token->empty()) {
                QX_LOG("%s", "Failed to get new auth token from QXH Updater.");
            } else if (!auth) {
                QX_LOG("%s",
                       "Failed to set user's auth token because the user's authentication data "
                       "was not initialized.");
            } else {
                QX_LOG("%s", "Received a new auth token from QXH Updater.");
                auth->SetAuthToken(*token);
                EventHandler::InvokeEvent("/idp/oauth/token-refresh-success", Json::Value(*token));
            }
            break;
        }
        case kTokenRefreshFailed:
            EventHandler::InvokeEvent("/idp/oauth/token-refresh-failure");
            break;
        default:
            break;
    }
    return 0;
}

void UpdatePrompt::MaybeShowUpdateDialog() {
    if (PromptVisible()) return;
    if (SessionBusy() || !m_links.frameEnabled()) {
        m_updatePending = true;
        return;
    }
    m_updatePending = false;
    QX_LOG("%s", "Prompting user to install.");
    if (!m_dialog) {
        m_dialog = std::make_unique<VixaMsgBoxInstallPromptDlg>(
            nullptr, kInstallDelayMs, [this] { InstallNow(); }, [this] { InstallLater(); });
        m_dialog->SetBlockedWindow(m_links.blockedWindow);
    }
    // After InstallLater the object remains without a window, so a later update gets a new window
    // on the same dialog.
    if (!m_dialog->GetSafeHwnd()) m_dialog->Create(m_links.frame);
}

void UpdatePrompt::InstallLater() {
    if (SessionBusy()) return;
    m_links.notifyUpdater(kInstallAnswerNotice, 0);
    QX_LOG("%s", "Install postponed.");
    // Only the window goes: this runs as the dialog's own callback, so freeing m_dialog here would
    // delete the object in the middle of its call.
    if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
}

void UpdatePrompt::InstallNow() {
    if (SessionBusy()) return;
    m_links.notifyUpdater(kInstallAnswerNotice, 1);
    m_links.closeStation();
}

void UpdatePrompt::DismissInstallPrompt() {
    FlushFailurePosts();
    if (PromptVisible()) m_dialog->ClickInstallNow();
}

void UpdatePrompt::FlushFailurePosts() {
    Hobrin::FlushPendingFailurePosts(false, true);
}
