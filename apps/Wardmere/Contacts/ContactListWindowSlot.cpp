/*
 * Owns the one contact-list window through a file-local pointer, and mirrors its handle in an
 * atomic so that other threads can reach it without touching the object. Creation makes its
 * refusals first and stores handle and pointer only once the window exists; destruction clears the
 * handle before deleting. The two session-end functions look the window up on each call and then
 * work on the robot-connect window it holds.
 */
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"

#include <atomic>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

namespace {
std::unique_ptr<ContactListWindow> g_window;  // UI thread
std::atomic<HWND> g_windowHandle{nullptr};    // any thread
}  // namespace

ContactListWindow* GetContactListWindow() {
    return g_window.get();
}

HWND GetContactListWindowHandle() {
    return g_windowHandle.load();
}

ContactListWindow::Dependencies StationContactListDependencies(
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommands) {
    ContactListWindow::Dependencies deps;
    deps.page = ContactListPage::Primary();
    deps.mainFrame = g_mainFrameHwnd;
    deps.localContactsFile = g_localContactsPath;
    deps.postAuthCommands = std::move(postAuthCommands);
    return deps;
}

bool CreateContactListWindow(CWnd* view, const UIManager& uiManager,
                             const FMS2UserAuthentication* userAuth,
                             ContactListWindow::Dependencies dependencies) {
    // Both refusals come before any work, so an existing window stays as it is. A null userAuth
    // skips the sign-in check.
    if (g_window) return false;
    if (userAuth && static_cast<int>(userAuth->GetAuthAndConnType()) < 0) return false;
    dependencies.texts = &uiManager;
    RECT rect = uiManager.GetElementRect(92, 1, false);
    // Keeps the size but moves the rectangle to the origin: left 100 and right 420 become 0 and
    // 320.
    rect = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    QX_LOG("%s", "Creating new ContactListWindow\n");
    std::unique_ptr<ContactListWindow> window(
        ContactListWindowFactory::CreateContactListWindow(view, rect, std::move(dependencies)));
    if (!window) {
        QxhVerifyFail("m_pContactListWindow", __FILE__, __LINE__, nullptr);
        return false;
    }
    window->ShowWindow(SW_HIDE);
    g_windowHandle = window->GetSafeHwnd();
    g_window = std::move(window);
    return true;
}

void DestroyContactListWindow() {
    // Cleared first, so that a thread asking during the deletion gets null instead of the handle
    // of a window being torn down.
    g_windowHandle = nullptr;
    g_window.reset();
}

void ShowReconnectInContactList() {
    ContactListWindow* window = GetContactListWindow();
    if (!window) return;
    RobotConnectWindow* dialog = window->GetConnectDialog();
    if (!dialog || !dialog->GetSelfCwnd() || !dialog->GetSelfCwnd()->GetSafeHwnd())
        window->ShowRobotConnectWindow();
}

void ShowSessionFailureInContactList(const SessionResult& result) {
    ContactListWindow* window = GetContactListWindow();
    if (!window) return;
    if (!window->GetConnectDialog()) window->ResetRobotConnectWindow();
    if (RobotConnectWindow* dialog = window->GetConnectDialog()) {
        OutboundConnectionResult outcome;
        // Assigning through the base reference copies the shared result fields only; what
        // OutboundConnectionResult adds keeps its initial values.
        static_cast<ConnectionResultBase&>(outcome) = result;
        dialog->OnConnectionFailed(outcome, "Back");
        dialog->UpdateDialog();
    }
}
