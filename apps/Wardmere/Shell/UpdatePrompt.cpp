#include "apps/Wardmere/Shell/UpdatePrompt.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Cindral/UpdaterMessages.h"
#include "Gallwent/Gallwent.h"
#include "Hobrin/Hobrin.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/WebHost/VixaMsgBoxInstallPromptDlg.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"

namespace {
constexpr UINT kInstallAnswerNotice = 6;
}  // namespace

UpdatePrompt::UpdatePrompt(Links links) : m_links(std::move(links)) {}

UpdatePrompt::~UpdatePrompt() {
    if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
}

bool UpdatePrompt::SessionBusy() const {
    if (m_links.sessionBusy) return m_links.sessionBusy();
    return Gallwent::Inst().IsConnectionPending() || Gallwent::Inst().IsConnected();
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
            const std::optional<std::string> token =
                m_links.fetchAccessToken ? m_links.fetchAccessToken()
                                         : MessagingClient<VixaToQxhUpdaterPipe>::RequestString(
                                               VixaToQxhUpdaterPipe::REQUEST_ACCESS_TOKEN, "");
            FMS2UserAuthentication* auth =
                m_links.userAuthentication ? m_links.userAuthentication() : nullptr;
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
    const bool enabled = m_links.frameEnabled ? m_links.frameEnabled() : true;
    if (SessionBusy() || !enabled) {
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
    if (!m_dialog->GetSafeHwnd()) m_dialog->Create(m_links.frame);
}

void UpdatePrompt::InstallLater() {
    if (SessionBusy()) return;
    if (m_links.notifyUpdater)
        m_links.notifyUpdater(kInstallAnswerNotice, 0);
    else
        PostMessageToUpdater(kInstallAnswerNotice, 0);
    QX_LOG("%s", "Install postponed.");
    if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
}

void UpdatePrompt::InstallNow() {
    if (SessionBusy()) return;
    if (m_links.notifyUpdater)
        m_links.notifyUpdater(kInstallAnswerNotice, 1);
    else
        PostMessageToUpdater(kInstallAnswerNotice, 1);
    if (m_links.closeStation) m_links.closeStation();
}

void UpdatePrompt::DismissInstallPrompt() {
    FlushFailurePosts();
    if (PromptVisible()) m_dialog->ClickInstallNow();
}

void UpdatePrompt::FlushFailurePosts() {
    Hobrin::FlushPendingFailurePosts(false, true);
}
