#include "apps/Wardmere/PageFunctions/MediaFunctions.h"

#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

bool QXH_canSaveMedia::GetBoolInBrowserProcess() {
    return theApp.GetFarrowby().CanSaveMedia();
}

bool QXH_getCanTelestrate::GetBoolInBrowserProcess() {
    const auto settings = CopyCurrentSipUserSettings();
    return settings ? settings->telestration : true;
}

bool QXH_shouldEncryptMediaByDefault::GetBoolInBrowserProcess() {
    return theApp.GetFarrowby().ShouldEncryptMediaByDefault();
}

CefRefPtr<CefV8Value> QXH_getMediaControlsVisibility::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    const std::string reply = WaitForReply(frame, nullptr, std::string());
    return ObjectFromJsonReply(reply, JsonMemberType::Bool,
                               {{"localRecord", "localRecord"},
                                {"remoteRecord", "remoteRecord"},
                                {"localSnapshot", "localSnapshot"},
                                {"remoteSnapshot", "remoteSnapshot"},
                                {"screenshot", "screenshot"}});
}

void AddMediaBrowserBodies() {}
