/*
 * Answers the page's questions about multi-party roles and passes on its requests to change them.
 * The getters with classes of their own override a hook of their base class, while the remaining
 * functions are free bodies registered by AddMultiPartyBrowserBodies. Two sources must be kept
 * apart: the role in the running session comes from Gallwent, and what the user is set up to do
 * comes from a copy of the SIP user settings.
 */
#include "apps/Wardmere/PageFunctions/MultiPartyFunctions.h"

#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"

#include <string>

#include "Cindral/QXHMsg.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"

namespace {
constexpr int kSessionRoleHost = 1;
constexpr int kSessionRoleGuest = 2;
constexpr int kPluriSenceRoleGuestOnly = 4;
}  // namespace

// Returning a shared pointer keeps the information alive after the temporary copy of the
// connection is gone.
std::shared_ptr<const PluriSenceSessionInfo> QXH_getSipPluriSenceInfo::GetSessionPluriSenceInfo() {
    // The information of the last outbound connection (a locked copy: the SIP thread writes it).
    return LastOutboundConnection::Copy().spPluriSenceInfo;
}

// False until user settings exist, so the guest option is not offered on a guess.
bool QXH_getUserExternalGuestSetting::GetBoolInBrowserProcess() {
    const auto settings = CopyCurrentSipUserSettings();
    return settings && settings->externalGuest;
}

bool QXH_isGuest::GetBoolInBrowserProcess() {
    return Gallwent::Inst().GetSessionRole() == kSessionRoleGuest;
}

// Looks at the role in the user's settings, not at the current session, so it can differ from
// QXH_isGuest.
bool QXH_isGuestOnly::GetBoolInBrowserProcess() {
    const auto settings = CopyCurrentSipUserSettings();
    return settings && settings->pluriSenceRole == kPluriSenceRoleGuestOnly;
}

bool QXH_isHost::GetBoolInBrowserProcess() {
    return Gallwent::Inst().GetSessionRole() == kSessionRoleHost;
}

namespace {
// An empty text tells the page that there are no system preferences to read a default from.
void GetPluriSenceDefaultRole(PageFunction& call) {
    SystemPreferences* preferences = GetSystemPreferences();
    call.Reply(preferences ? preferences->GetDefaultRoleName() : std::string());
}

// The renderer turns the number into "heard and seen" unless it is 1.
void GetDefaultGuestsCanBeHeardAndSeenOnRobot(PageFunction& call) {
    // Missing settings give 0, which the renderer reads as "heard and seen" just like any other
    // number but 1.
    const auto settings = CopyCurrentSipUserSettings();
    call.Reply(std::to_string(settings ? settings->defaultGuestsCanBeHeardAndSeen : 0));
}

// The main frame shows the "already requested" message (deferred page action 12).
void ShowPluriSenceOptionsWarning(PageFunction&) {
    QXHMsg::Post(g_mainFrameHwnd, WM_DEFERRED_PAGE_ACTION, DEFERRED_PLURISENCE_ALREADY_REQUESTED,
                 0);
}

void SipPluriSenceReconnectAsRole(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    // Exactly one item is accepted, the role number; any other count is dropped without a reply.
    if (items->GetSize() != 1) return;
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    // Only a user whose settings have arrived can be reconnected in a role.
    if (sip && sip->GetSipUserSettings()) sip->ReconnectAsRole(items->GetInt(0));
}
}  // namespace

// The role getters have no entry here because their classes answer through
// GetBoolInBrowserProcess(). None of these four bodies uses the services, so the parameter stays
// unnamed.
void AddMultiPartyBrowserBodies(StationServices&) {
    AddBrowserBody("QXH_getPluriSenceDefaultRole", &GetPluriSenceDefaultRole);
    AddBrowserBody("QXH_getDefaultGuestsCanBeHeardAndSeenOnRobot",
                   &GetDefaultGuestsCanBeHeardAndSeenOnRobot);
    AddBrowserBody("QXH_showPluriSenceOptionsWarning", &ShowPluriSenceOptionsWarning);
    AddBrowserBody("QXH_sipPluriSenceReconnectAsRole", &SipPluriSenceReconnectAsRole);
}
