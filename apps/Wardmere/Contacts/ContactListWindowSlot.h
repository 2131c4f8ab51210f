#pragma once
// The life of the main view's contact-list window: made on the first connect request
// (WardmereApp::OnConnectToEndpoint), deleted at sign-out and with the view. The main view
// calls these from its CreateContactListWindow / DestroyContactListWindow; everything else
// reaches the window through GetContactListWindow.
//
// Threads: create, destroy and GetContactListWindow on the UI thread; the window's handle is
// also readable from any thread (the SIP callbacks post presence changes to it).

#include <memory>

#include "apps/Wardmere/Contacts/ContactListWindow.h"

class FMS2UserAuthentication;
class UIManager;

// The window, or null.
ContactListWindow* GetContactListWindow();
// Its handle, or null; any thread.
HWND GetContactListWindowHandle();

// The station's dependencies: the primary page, the main frame (g_mainFrameHwnd), the local
// contacts file (g_localContactsPath) and the post-authentication command manager.
ContactListWindow::Dependencies StationContactListDependencies(
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommands);

// False when the window exists already, or while the sign-in has not settled its
// authentication type (userAuth given and its type negative); otherwise makes the window in
// UI element 92's rectangle (layout 1, unscaled, at the origin), hidden. A failed creation is
// reported and leaves no window.
bool CreateContactListWindow(CWnd* view, const UIManager& uiManager,
                             const FMS2UserAuthentication* userAuth,
                             ContactListWindow::Dependencies dependencies);
// Deletes the window when there is one.
void DestroyContactListWindow();

// A session's end as the window shows it; nothing while there is no window.
// An automatic reconnection started: the robot-connect window is shown unless one is made
// already. A connect-window object whose window was never made (a failed session's outcome)
// does not count: the reconnection's cancel reaches the page only through a made window.
void ShowReconnectInContactList();
// A session that ended in failure: its outcome in the robot-connect window (made when there
// is none), with a "Back" button.
void ShowSessionFailureInContactList(const SessionResult& result);
