#pragma once
// Settings the SIP service provisions for the signed-in user (the edition's theme, multi-party
// sessions and the default role), with their local INI overrides, and the page's theme switch
// (WardmereApp::ApplyServerProvisionedUserSettings, WardmereApp::ChangeGlobalTheme).

#include "cef/CefBrowser.h"

namespace ProvisionedSettings {

// UI thread, after each sign-in. headerFrame: the identity-provider header browser's main
// frame, which hears theme changes too (null when none). True when the record was read.
bool Apply(CefRefPtr<CefFrame> headerFrame);

// The user's switch of the standard interface's variant; nothing on an edition's interface.
void ChangeGlobalTheme(bool alternativeVariant, CefRefPtr<CefFrame> headerFrame);

// The user-interface type of a provisioned OEM type (1 -> 0, 2 -> 1, 3 -> 2, 7 -> 3, other -> 0).
int UserInterfaceTypeOf(int oemType);

}  // namespace ProvisionedSettings
