#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"

#include "Gallwent/GallwentProxy.h"

CefRefPtr<CefV8Value> QXH_getBoolFromBrowserProcess::ExecuteInBrowserProcess() {
    RunBrowserBody([&] { Reply(GetBoolInBrowserProcess() ? "1" : "0"); });
    return nullptr;
}

CefRefPtr<CefV8Value> QXH_disconnectWithResultCodeBase::ExecuteInBrowserProcess() {
    CefRefPtr<CefListValue> items = Items();
    if (items->GetSize() != 2) return nullptr;
    DisconnectWithResultCode(items->GetInt(0), items->GetString(1).ToString());
    return nullptr;
}

std::optional<SipUserSettings> CopyCurrentSipUserSettings() {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip) return std::nullopt;
    std::shared_ptr<SipUserSettings> provider = sip->GetSipUserSettings();
    if (!provider) return std::nullopt;
    return provider->GetUserRecord();
}
