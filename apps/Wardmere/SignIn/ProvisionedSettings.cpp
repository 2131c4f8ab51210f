/*
 * Applies what the SIP service provisions for the user to the station: the interface type,
 * multi-party sessions and the default role. For each value Apply first asks the local INI for an
 * override and falls back to the SIP record. A changed interface type is stored and then announced
 * to the page and the header frame. ChangeGlobalTheme announces a variant switch the same way, but
 * starts from the user's choice.
 */
#include "apps/Wardmere/SignIn/ProvisionedSettings.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Gallwent/GallwentProxy.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace ProvisionedSettings {

namespace {

// The default of -1 stands for no override, which leaves 0 usable as a value:
// SipPlurisenceOverride=0 turns multi-party off even if the record says 1.
int ReadOverride(const char* key) {
    int value = -1;
    IniUtils::ReadValue<int>(IniUtils::IniFile::GetVIXAIniPath(), "System", key, &value, -1, 1024);
    return value;
}

void RaiseThemeChange(int themeId, int variant, CefRefPtr<CefFrame> headerFrame) {
    Json::Value value(Json::objectValue);
    value["themeId"] = themeId;
    value["themeVariantId"] = variant;
    EventHandler::InvokeEvent("/global-theme-change", value);
    if (headerFrame) EventHandler::InvokeEvent("/global-theme-change", value, headerFrame);
}

}  // namespace

// Type 1 and unknown types both give 0; only the log line tells them apart.
int UserInterfaceTypeOf(int oemType) {
    switch (oemType) {
        case 1:
            QX_LOG("%s", "SipOemType=Default");
            return 0;
        case 2:
            QX_LOG("%s", "SipOemType=Cavrel");
            return 1;
        case 3:
            QX_LOG("%s", "SipOemType=Torvane");
            return 2;
        case 7:
            QX_LOG("%s", "SipOemType=Brevik Vuradicare");
            return 3;
        default:
            QX_LOG("Unrecognized sipOemType=%d", oemType);
            return 0;
    }
}

bool Apply(CefRefPtr<CefFrame> headerFrame) {
    QX_LOG("%s", "Enter. ");
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    std::shared_ptr<SipUserSettings> settings = sip ? sip->GetSipUserSettings() : nullptr;
    if (!settings) {
        QX_LOG("Return. settingsReadAndApplied=%d", 0);
        return false;
    }
    // Works on a copy, so the values used below stay the same even if the shared record is changed
    // meanwhile.
    const SipUserSettings record = *settings;

    const int oemOverride = ReadOverride("SipUIConfigOverride");
    // Without an override, a record with type 7 gives interface 3; an override of 2 gives
    // interface 1 whatever the record says.
    int type = UserInterfaceTypeOf(oemOverride >= 0 ? oemOverride : record.oemType);
    const int current = g_stationConfig.getUserInterfaceType();
    if (type != current) {
        if (QxInfoUtil::IsCavrelDLKZ()) {
            QX_LOG("%s", "Cavrel VIXA: Overriding user provision theme - forcing to UI_CVRG");
            type = 1;
        }
        QX_LOG("SIP OEM/UI id=%d, current UI id=%d, changing current UI to SIP OEM/UI", type,
               current);
        g_stationConfig.setUserInterfaceType(type);
        // Sent after the new type is stored, and only when the type differed on entry. Variant 0
        // goes with it.
        RaiseThemeChange(g_stationConfig.getUserInterfaceType(), 0, headerFrame);
    }

    const int multiPartyOverride = ReadOverride("SipPlurisenceOverride");
    const int multiParty = multiPartyOverride >= 0 ? multiPartyOverride : record.pluriSence;
    GetSystemPreferences()->SetAlwaysAllowMulticast(multiParty == 1);
    // The role matters only with multi-party on. Role 2 writes DefaultCanBeHeard as true and role
    // 1 as false; a role such as 0 clears the host default and leaves the INI entry as it was.
    if (multiParty == 1) {
        const int roleOverride = ReadOverride("SipPlurisenceRoleOverride");
        const int role = roleOverride >= 0 ? roleOverride : record.pluriSenceRole;
        const bool valid = role == 1 || role == 2;
        GetSystemPreferences()->SetDefaultRoleHost(valid);
        if (valid)
            IniUtils::WriteValue<bool>(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                                       "DefaultCanBeHeard", role == 2);
    }
    QX_LOG("Return. settingsReadAndApplied=%d", 1);
    return true;
}

// The variants belong to interface type 0. With another type neither the setting nor the page
// changes.
void ChangeGlobalTheme(bool alternativeVariant, CefRefPtr<CefFrame> headerFrame) {
    if (g_stationConfig.getUserInterfaceType() != 0) return;
    g_stationConfig.SetModernUiAlternativeVariant(alternativeVariant);
    RaiseThemeChange(0, alternativeVariant ? 1 : 0, headerFrame);
}

}  // namespace ProvisionedSettings
