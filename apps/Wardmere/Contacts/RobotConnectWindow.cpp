/*
 * Runs the connect dialog that the page draws: a base class keeps the texts and decides what the
 * button means, and a derived window sends them to the page as script calls. Both share
 * m_cancelEnabled: while it is set the button cancels the attempt, and after a failure it leaves
 * the dialog. Setting a title or message only stores it, so UpdateDialog has to follow before the
 * page shows the pair. Leaving by button or by WM_CLOSE ends in OnFailedConnection, which tells
 * the page, takes the window down and notifies the main frame.
 */
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "Anvelle/QuellinResultCodeUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Cindral/QXHMsg.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/ConnectionMessageIds.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "win32/Constants.h"
#include "win32/Sound.h"

namespace {
// Cuts text to fit the fixed buffer and always ends it with a zero byte: with a size of 8,
// "Connection" would be stored as "Connect".
void CopyCut(char (&target)[RobotConnectWindow::kTextSize], const std::string& text) {
    const size_t n = std::min(text.size(), RobotConnectWindow::kTextSize - 1);
    text.copy(target, n);
    target[n] = '\0';
}
}  // namespace

std::string GetBusyReasonText(const std::string& busyReason) {
    return busyReason == BusyReasons::s_tooManyGuests
               ? "this device has reached the maximum number of guests"
               : "";
}

void RobotConnectWindow::SetTitle(const std::string& text) {
    CopyCut(m_title, text);
}
void RobotConnectWindow::SetMessage(const std::string& text) {
    CopyCut(m_message, text);
}

void RobotConnectWindow::ExitHandler() {
    QX_LOG("%s", "Enter. ");
    // The flag picks the button's meaning: set, an attempt is running and is cancelled, with the
    // window left open; clear, the attempt has failed already and the dialog closes.
    if (m_cancelEnabled) {
        // Switched off before the cancel is requested, so the page's button is not offered again
        // meanwhile; the derived OnConnectionFailed switches it back on.
        EnableButton1(false);
        if (ContactListWindow* window = GetContactListWindow())
            ContactListUtils::CancelConnectionAttempt(reinterpret_cast<CWnd*>(window));
        SetTitle("Canceling...");
        SetMessage("Please wait while we cancel your connection.");
        UpdateDialog();
    } else {
        OnFailedConnection();
    }
    QX_LOG("%s", "Return. ");
}

void RobotConnectWindow::OnConnectionFailed(const OutboundConnectionResult& result,
                                            std::string buttonText) {
    // From here on UpdateDialog shows m_buttonText instead of "Cancel", and ExitHandler takes its
    // closing branch.
    m_cancelEnabled = false;
    m_buttonText = std::move(buttonText);
    SetTitle("Connection failed.");
    SetMessage("Please wait a moment then retry. If the problem persists, contact " +
               QxInfoUtil::getTechSupportContact() + ".");

    QuellinResultCodeUtils::MessageParams params;
    params.resultCode = result.resultCode;
    params.resultText = result.resultText;
    params.remoteFullName = g_stationConfig.getRemoteName(false);
    params.remoteShortName = g_stationConfig.getRemoteName(true);
    // A display name that fails the check is not shown; the message then speaks of "Someone else".
    params.otherPartyName = Gallwent::Inst().IsValidRemoteName(result.displayName)
                                ? result.displayName
                                : std::string("Someone else");
    // Without a text source both local names stay empty, and the message is still built.
    params.localFullName = m_texts ? m_texts->GetText(127) : std::string();
    params.localShortName = m_texts ? m_texts->GetText(128) : std::string();
    params.reserved1 = false;
    params.allowPluriSence = g_stationConfig.AllowPluriSence();
    params.techSupportContact = QxInfoUtil::getTechSupportContact();
    params.serialNumber = QxSerialNumUtils::getSystemSerialNumber();
    params.reserved2 = false;
    params.busyReasonText = GetBusyReasonText(result.busyReason);

    std::string mainText, subText;
    QuellinResultCodeUtils::ResultCodeToUIMessage(params, mainText, subText,
                                                  QxInfoUtil::getCompanyName(true));
    SetTitle(mainText);
    SetMessage(subText);
    MessageBeep(MB_ICONASTERISK);
}

// ---- RobotConnectBackgroundWnd ----

BEGIN_MESSAGE_MAP(RobotConnectBackgroundWnd, CWnd)
ON_MESSAGE(WM_CLOSE, &RobotConnectBackgroundWnd::OnCloseMessage)
END_MESSAGE_MAP()

RobotConnectBackgroundWnd::RobotConnectBackgroundWnd(std::shared_ptr<ContactListPage> page,
                                                     HWND mainFrame, const UIManager* texts)
    : RobotConnectWindow(texts), m_page(std::move(page)), m_mainFrame(mainFrame) {
    // A new window stands for an attempt in progress, so its button starts as "Cancel".
    m_cancelEnabled = true;
}

RobotConnectBackgroundWnd::~RobotConnectBackgroundWnd() = default;

void RobotConnectBackgroundWnd::UpdateDialog() {
    // Every text may hold outside names: each is a complete escaped literal.
    m_page->RunScript("updateDialog(" + JsLiteral(m_title) + ", " + JsLiteral(m_message) + ", " +
                      JsLiteral(m_cancelEnabled ? std::string("Cancel") : m_buttonText) + ");");
}

void RobotConnectBackgroundWnd::EnableButton1(bool enable) {
    m_page->RunScript(std::string("enableButton1(") + (enable ? "true" : "false") + ");");
}

void RobotConnectBackgroundWnd::OnConnectionFailed(const OutboundConnectionResult& result,
                                                   std::string buttonText) {
    EnableButton1(true);
    // Has to run before the script call below, which sends the title and result code that this
    // call works out.
    RobotConnectWindow::OnConnectionFailed(result, std::move(buttonText));
    m_page->RunScript("connectingToRobotError(" + JsLiteral(m_title) + ", " +
                      std::to_string(result.resultCode) + ");");
    // The title has gone out with the error call. Emptied here, it makes a following UpdateDialog
    // send an empty title beside the message and button text.
    m_title[0] = '\0';
}

void RobotConnectBackgroundWnd::OnFailedConnection() {
    m_page->RunScript("onFailedConnection();");
    // For WM_CLOSE the default handling destroys the window; called directly (the user's
    // "Back") the window goes the same way.
    if (m_hWnd) {
        // Default() passes on the message being handled, so it fits only inside the WM_CLOSE
        // handler. From the button there is no such message, and the window is destroyed directly.
        if (m_inClose)
            Default();
        else
            DestroyWindow();
    }
    // Posted even when no window was ever made, as for a failed session's outcome, so the main
    // frame hears of the failure either way.
    QXHMsg::Post(m_mainFrame, WM_LOGIN_FLOW, LOGIN_FLOW_CONNECT_FAILED, 0);
}

LRESULT RobotConnectBackgroundWnd::OnCloseMessage(WPARAM, LPARAM) {
    // Set only around the call, so that OnFailedConnection can tell a WM_CLOSE from the button;
    // left set, a later button press would take the Default() path.
    m_inClose = true;
    OnFailedConnection();
    m_inClose = false;
    return 0;
}
