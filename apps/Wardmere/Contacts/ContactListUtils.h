#pragma once
// Free functions around the contact list: the pending connection request kept between
// sign-in (or a command-line link) and the moment the list is ready, the SIP contact-list and
// presence calls, cancelling an attempt, the multi-party rules, a desktop shortcut for a
// direct connection and the live-help launch.
//
// Threads: UI thread (the pending request has no lock).

#include <string>

#include "Anvelle/SoftwareVersion.h"

using QuellinSoftwareVersion = SoftwareVersion;

class CWnd;
class FMS2UserAuthentication;

// What to connect to and how.
struct ConnectionRequest {
    std::string target;         // official name (robot name or SIP URI)
    std::string userAgentInfo;  // the target's user-agent text when known
    bool valid = false;
    bool reserved = false;      // copied, not read
    bool isPluriSence = false;  // a multi-party session is wanted
    bool isHost = false;        // the host role (with isPluriSence)
    bool flagged = false;       // read only by IsPendingConnectionFlagged
    std::string extraText;      // handed to the connection manager unchanged
};
using PendingConnectionRequest = ConnectionRequest;

// The one pending request of the process (Globals.cpp); UI thread only.
extern PendingConnectionRequest g_pendingConnection;

namespace ContactListUtils {
PendingConnectionRequest& GetPendingConnection();
// Stores a copy when the target is a robot name or a SIP address the SIP side validates (and
// completes); otherwise the pending request stays as it was.
void SetPendingConnection(const ConnectionRequest& request);
void ClearPendingConnection();
bool IsPendingConnectionFlagged();

bool AddContactToSip(const std::string& friendlyName, const std::string& sipUri, bool flag);
void RemoveContactFromSip(const std::string& sipUri);
bool SubscribeToContactStatus(const std::string& sipUri);
void UnsubscribeFromContactStatus(const std::string& sipUri);

// The window argument is not used.
void CancelConnectionAttempt(CWnd* contactListWindow);

bool AllowsPluriSence(unsigned features);
void ShowPluriSenceAlreadyRequestedMessage();

QuellinSoftwareVersion GetRobotSoftwareVersion(const std::string& userAgent);
// auth: the signed-in user (the shortcut carries the name); none: nothing is made, true.
bool CreateDesktopShortcut(const FMS2UserAuthentication* auth, const std::string& targetName,
                           const std::string& officialName, const std::string& userAgentInfo,
                           bool isPluriSence, bool isHost);
bool LaunchLiveHelp();
void ShowDownloadedEntryMessage(CWnd* window);
}  // namespace ContactListUtils
