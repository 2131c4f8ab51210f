/*
 * Answers boolean page calls from a subclass hook and copies the current SIP user settings for
 * other bodies.
 */
#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"

#include "Gallwent/GallwentProxy.h"

CefRefPtr<CefV8Value> QXH_getBoolFromBrowserProcess::ExecuteInBrowserProcess() {
    // A hook that throws still leaves the waiting renderer the empty reply from RunBrowserBody,
    // which reads as false.
    RunBrowserBody([&] { Reply(GetBoolInBrowserProcess() ? "1" : "0"); });
    return nullptr;
}

std::optional<SipUserSettings> CopyCurrentSipUserSettings() {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip) return std::nullopt;
    std::shared_ptr<SipUserSettings> provider = sip->GetSipUserSettings();
    if (!provider) return std::nullopt;
    return provider->GetUserRecord();
}
