#pragma once
// The station's side of the updater's messages (WM_FROM_UPDATER_MSG) and the install prompt:
// an update ready to install is offered when no session is connected or being connected and
// the frame is enabled, else it waits (pending) until the frame calls again; a new access
// token is fetched from the updater and installed; a failed token refresh is told to the page.
// Both install answers are refused while a session runs, so an update never ends a call.
// UI thread only. Lifetime: the main frame's (one instance).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "win32/Types.h"

class CWnd;
class FMS2UserAuthentication;
class VixaMsgBoxInstallPromptDlg;

class UpdatePrompt {
public:
    static constexpr int kInstallDelayMs = 120000;
    enum UpdaterCode : WPARAM { kUpdateReady = 0, kTokenReady = 1, kTokenRefreshFailed = 2 };

    // What the prompt needs of the frame and the station.
    struct Links : LinkSet {
        Links() : LinkSet("UpdatePrompt::Links") {}

        CWnd* frame = nullptr;          // the prompt's parent
        HWND blockedWindow = nullptr;   // the window the prompt keeps from input (the main view)
        WM_LINK(bool(), sessionBusy);   // connection pending or connected
        WM_LINK(bool(), frameEnabled);  // the frame takes input
        WM_LINK(void(), closeStation);  // WM_CLOSE to the frame
        WM_LINK(void(UINT code, LPARAM value), notifyUpdater);  // PostMessageToUpdater
        // Null while the user's authentication data is not set up.
        WM_LINK(FMS2UserAuthentication*(), userAuthentication);
        // Updater request 1 through the pipe client, which talks only to the verified updater.
        WM_LINK(std::optional<std::string>(), fetchAccessToken);
    };

    explicit UpdatePrompt(Links links);
    ~UpdatePrompt();

    // MainFrame::OnFromUpdaterMsg; returns 0.
    LRESULT OnFromUpdaterMsg(WPARAM code);
    void MaybeShowUpdateDialog();
    void InstallNow();    // notice (6, 1), then the station closes
    void InstallLater();  // notice (6, 0), the prompt goes
    // A connection was made: pending failure posts are flushed and a visible prompt answered
    // as its countdown would.
    void DismissInstallPrompt();
    static void FlushFailurePosts();

    bool IsUpdatePending() const { return m_updatePending; }
    VixaMsgBoxInstallPromptDlg* Dialog() { return m_dialog.get(); }

private:
    bool SessionBusy() const;
    bool PromptVisible() const;

    Links m_links;
    bool m_updatePending = false;
    std::unique_ptr<VixaMsgBoxInstallPromptDlg> m_dialog;
};
