#include "apps/Wardmere/PageFunctions/AudioVideoFunctions.h"

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"

using namespace page_functions;

CefRefPtr<CefV8Value> QXH_getDefaultMuteState::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const std::string reply = WaitForReply(frame, nullptr, std::string());
    return ObjectFromJsonReply(reply, JsonMemberType::Bool,
                               {{"defaultVideoMute", "defaultVideoMute"}, {"defaultMicMute", "defaultMicMute"}});
}

CefRefPtr<CefV8Value> QXH_getPreferredCameraName::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const std::string name = ReadIniText(IniUtils::IniFile::GetVideoIniPath(), "Setup", "PreferredWDMDeviceName", "");
    QX_LOG("PreferredWDMDeviceName name is \"%s\".", name.c_str());
    return CefV8Value::CreateString(name);
}

CefRefPtr<CefV8Value> QXH_updateVideoPosition::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    if (!TestArguments()) return nullptr;
    SendAsynchMessageToBrowserProcess(frame, ArgumentList(Row()->arguments));
    const auto arguments = GetArgumentsForRenderer();
    if (arguments.size() == 12 && arguments[11]) {
        const std::string script = arguments[11]->GetStringValue().ToString();
        if (!script.empty()) ExecuteJavascript(script);
    }
    return nullptr;
}

void AddAudioVideoBrowserBodies() {}
