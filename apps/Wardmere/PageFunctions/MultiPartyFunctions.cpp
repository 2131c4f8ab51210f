#include "apps/Wardmere/PageFunctions/MultiPartyFunctions.h"

#include "apps/Wardmere/Robot/LastOutboundConnection.h"

#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

namespace {
constexpr int kSessionRoleHost = 1;
constexpr int kSessionRoleGuest = 2;
constexpr int kPluriSenceRoleGuestOnly = 4;
}  // namespace

std::shared_ptr<const PluriSenceSessionInfo> QXH_getSipPluriSenceInfo::GetSessionPluriSenceInfo() {
    // The information of the last outbound connection (a locked copy: the SIP thread writes it).
    return LastOutboundConnection::Copy().spPluriSenceInfo;
}

bool QXH_getUserExternalGuestSetting::GetBoolInBrowserProcess() {
    const auto settings = CopyCurrentSipUserSettings();
    return settings && settings->externalGuest;
}

bool QXH_isGuest::GetBoolInBrowserProcess() {
    return Gallwent::Inst().GetSessionRole() == kSessionRoleGuest;
}

bool QXH_isGuestOnly::GetBoolInBrowserProcess() {
    const auto settings = CopyCurrentSipUserSettings();
    return settings && settings->pluriSenceRole == kPluriSenceRoleGuestOnly;
}

bool QXH_isHost::GetBoolInBrowserProcess() {
    return Gallwent::Inst().GetSessionRole() == kSessionRoleHost;
}

namespace {
void GetPluriSenceDefaultRole(PageFunction& call) {
    SystemPreferences* preferences = GetSystemPreferences();
    call.Reply(preferences ? preferences->GetDefaultRoleName() : std::string());
}
}  // namespace

void AddMultiPartyBrowserBodies() {
    AddBrowserBody("QXH_getPluriSenceDefaultRole", &GetPluriSenceDefaultRole);
}
