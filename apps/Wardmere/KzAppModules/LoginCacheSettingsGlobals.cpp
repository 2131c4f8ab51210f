// The application's binding of the sign-in object to the start-up globals (kept apart so that
// tests build the sign-in object without the program's globals).

#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/KzAppModules/LoginCacheSettings.h"

LoginCacheSettings LoginCacheSettings::FromGlobals() {
    // Runs in the application object's constructor, before main: through the first-use
    // values, since the globals themselves may not be built yet.
    using namespace login_cache_globals;
    return {CachePath(),       TimestampFilePath(), ClientId(),
            AuthTag("Legacy"), AuthTag("FMS2"),     AuthTag("SIPV2")};
}

FMS2UserAuthentication::FMS2UserAuthentication(SetUserCredsCallback callback)
    : FMS2UserAuthentication(callback, LoginCacheSettings::FromGlobals()) {}
