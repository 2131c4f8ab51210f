/*
 * Keeps the process's one pending connection request and wraps the SIP calls, prompts and launches
 * that the contact list needs. A request is checked and completed when stored, read through a
 * reference by the connecting code, and cleared after the attempt. The SIP wrappers fetch the
 * current SIP object anew on each call and fail quietly towards the caller, with a reported check,
 * when there is none. The rest are independent helpers for version rules, shortcuts and live help.
 */
#include "apps/Wardmere/Contacts/ContactListUtils.h"

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxPaths.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Cindral/QxUtil.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserAgentInfo.h"
#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "mfc/WinApp.h"
#include "mfc/Wnd.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "win32/Constants.h"
#include "win32/DesktopFolder.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/ShellFolders.h"

namespace ContactListUtils {
namespace {
// The SIP object of the current SIP side, with the checks every SIP call reports.
std::shared_ptr<SipGallwent> SipObject() {
    // Both steps can come back empty, and each is reported separately. Callers get null and must
    // test it.
    GallwentSip* pConnMgrSip = GallwentProxy::Inst().GetConnMgrSip();
    if (!QXH_VERIFY(pConnMgrSip)) return nullptr;
    std::shared_ptr<SipGallwent> pSipConnMgr = pConnMgrSip->GetSipGallwent();
    if (!QXH_VERIFY(pSipConnMgr.get())) return nullptr;
    return pSipConnMgr;
}
}  // namespace

PendingConnectionRequest& GetPendingConnection() {
    // A reference to the global itself, not a copy: a later SetPendingConnection or
    // ClearPendingConnection changes what the holder sees.
    return g_pendingConnection;
}

void SetPendingConnection(const ConnectionRequest& request) {
    // Validation may rewrite the target, so it works on a copy. A plain robot name skips the SIP
    // side altogether and can be stored even before that side exists.
    std::string targetOfficialName = request.target;
    if (!QxSerialNumUtils::IsValidRobotName(targetOfficialName)) {
        GallwentSip* pGallwentSip = GallwentProxy::Inst().GetConnMgrSip();
        if (!QXH_VERIFY(pGallwentSip)) return;
        if (!QXH_VERIFY(pGallwentSip->ValidateSipUri(targetOfficialName, true, true))) return;
    }
    // Reached only once the target has passed, so a rejected request never overwrites an earlier
    // one. valid is set here whatever the caller passed, and the completed target replaces the one
    // just copied.
    g_pendingConnection = request;
    g_pendingConnection.valid = true;
    g_pendingConnection.target = targetOfficialName;
}

void ClearPendingConnection() {
    // Assigning a default request empties the texts as well as resetting valid, so nothing of the
    // old target lingers.
    g_pendingConnection = ConnectionRequest();
}

bool IsPendingConnectionFlagged() {
    return g_pendingConnection.valid && g_pendingConnection.flagged;
}

bool AddContactToSip(const std::string& friendlyName, const std::string& sipUri, bool flag) {
    const auto sip = SipObject();
    // False covers both a missing SIP object and a refusal by the list itself.
    return sip && sip->ContactListAdd(friendlyName, sipUri, flag);
}

void RemoveContactFromSip(const std::string& remoteOfficialName) {
    GallwentSip* pConnMgrSip = GallwentProxy::Inst().GetConnMgrSip();
    if (!QXH_VERIFY(pConnMgrSip)) return;
    std::shared_ptr<SipGallwent> pSipConnMgr = pConnMgrSip->GetSipGallwent();
    // The presence subscription is ended only after the contact was erased. When the erase fails,
    // the contact is still listed and keeps its subscription.
    if (!QXH_VERIFY(pSipConnMgr.get() && pSipConnMgr->ContactListErase(remoteOfficialName))) return;
    pSipConnMgr->UnsubscribeFromContactStatus(remoteOfficialName, false);
}

bool SubscribeToContactStatus(const std::string& sipUri) {
    const auto sip = SipObject();
    return sip && sip->SubscribeToContactStatus(sipUri);
}

void UnsubscribeFromContactStatus(const std::string& sipUri) {
    if (const auto sip = SipObject()) sip->UnsubscribeFromContactStatus(sipUri, false);
}

void CancelConnectionAttempt(CWnd*) {
    QX_LOG("%s", "Enter. ");
    Gallwent::Inst().CancelConnectionAttempt(15);
    QX_LOG("%s", "Return. ");
}

bool AllowsPluriSence(unsigned features) {
    // The station must allow multi-party sessions and the contact must have at least one of the
    // two bits in 6. Features 4 gives 4 & 6 = 4 and passes; features 1 gives 0 and does not.
    return g_stationConfig.AllowPluriSence() && (features & 6) != 0;
}

void ShowPluriSenceAlreadyRequestedMessage() {
    std::string text = "A PluriSENCE session has already been requested with this Endpoint.\n\n";
    text +=
        g_stationConfig.AllowPluriSence()
            ? "If you would like to join the session, please select the proper PluriSENCE options."
            : "Your configuration does not allow PluriSENCE. You must wait until the session ends.";
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION | MB_OK);
}

QuellinSoftwareVersion GetRobotSoftwareVersion(const std::string& userAgent) {
    // A default version is the answer for an empty text, one that does not parse and an endpoint
    // of another type. Callers cannot tell these cases apart.
    QuellinSoftwareVersion version;
    if (userAgent.empty()) return version;
    UserAgentInfo info;
    if (info.Parse(userAgent) &&
        (info.type == EndpointType_YVEndpoint || info.type == EndpointType_YVEndpointIPad))
        version = info.version;
    return version;
}

bool CreateDesktopShortcut(const FMS2UserAuthentication* auth, const std::string& targetName,
                           const std::string& officialName, const std::string& userAgentInfo,
                           bool isPluriSence, bool isHost) {
    if (targetName.empty() || officialName.empty()) {
        AfxMessageBox("Please select the item for which you would like the shortcut created.",
                      MB_OK);
        return false;
    }
    char desktop[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, TRUE);
    // The name and the prompt are built from the user name, so this has to come before both.
    if (!auth) return true;
    const std::string user = auth->GetUserName();
    // The role is appended so that host and guest shortcuts to the same robot get different names,
    // such as "Ward 3 as anna (host)" and "Ward 3 as anna (guest)".
    std::string name = targetName + " as " + user;
    std::string text =
        "The shortcut will be created with the following options: \n\n * Target: " + targetName +
        "\n * Username: " + user;
    if (isPluriSence) {
        text += isHost ? "\n * Plurisence: Yes \n * Role: Host"
                       : "\n * Plurisence: Yes \n * Role: Guest";
        name += isHost ? " (host)" : " (guest)";
    }
    // Declining the prompt creates nothing but still returns true; false is kept for a missing
    // target.
    if (AfxMessageBox(text.c_str(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        // On Linux the program file has no ".exe".
        const auto programs = QxPaths::PathStr(6, false);
        const auto target = programs / QxApps::GetInfo(QxApps::APP_WARDMERE).name;
        const std::string arguments = CommandLineOptions::BuildCommandLine(
            user, officialName, userAgentInfo, isPluriSence, isHost);
        QxUtil::createShortcut(desktop, target.string(), name, programs.string(), arguments, false);
    }
    return true;
}

bool LaunchLiveHelp() {
    // The remote-support page is an installation setting ([System] LiveHelpUrl of the main
    // INI); it opens in the desktop's default browser. Only https addresses are opened.
    std::string url;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "LiveHelpUrl", &url,
                        std::string(), 1024);
    // The prefix test comes first, so ShellExecuteA is not called for an empty setting or another
    // scheme. The prefix must be in lower case. ShellExecuteA signals success with a value above
    // 32, hence the comparison with a handle.
    const bool started = url.rfind("https://", 0) == 0 &&
                         ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr,
                                       SW_SHOWNORMAL) > reinterpret_cast<HINSTANCE>(32);
    if (!started) QX_LOG("%s", "ERROR: DEV: ShellExecuteEx failed for live help session.\n");
    return started;
}

void ShowDownloadedEntryMessage(CWnd* window) {
    if (window)
        MessageBoxA(window->GetSafeHwnd(),
                    "This entry is downloaded automatically. It cannot be deleted.", "", MB_OK);
}
}  // namespace ContactListUtils
