// The application's binding of the sign-in object to the start-up globals (kept apart so that
// tests build the sign-in object without the program's globals).

#include "apps/Wardmere/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/KzAppModules/LoginCacheSettings.h"

LoginCacheSettings LoginCacheSettings::FromGlobals() {
    return {g_loginCachePath, g_timestampFilePath, g_clientId,
            g_authTagLegacy,  g_authTagFMS2,       g_authTagSIPV2};
}

FMS2UserAuthentication::FMS2UserAuthentication(SetUserCredsCallback callback)
    : FMS2UserAuthentication(callback, LoginCacheSettings::FromGlobals()) {}
