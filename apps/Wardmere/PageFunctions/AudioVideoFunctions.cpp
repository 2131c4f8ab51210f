#include "apps/Wardmere/PageFunctions/AudioVideoFunctions.h"

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/HandsetFunctions.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/PageFunctions/PageRequests.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

using namespace page_functions;

CefRefPtr<CefV8Value> QXH_getDefaultMuteState::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const std::string reply = WaitForReply(frame, nullptr, std::string());
    return ObjectFromJsonReply(
        reply, JsonMemberType::Bool,
        {{"defaultVideoMute", "defaultVideoMute"}, {"defaultMicMute", "defaultMicMute"}});
}

CefRefPtr<CefV8Value> QXH_getPreferredCameraName::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const std::string name =
        ReadIniText(IniUtils::IniFile::GetVideoIniPath(), "Setup", "PreferredWDMDeviceName", "");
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

// ---- browser bodies ----

namespace {
// The page's media-engine start-up: ten items (flag, two rectangles, zoom factor) become a
// FarrowbyStartupRequest for the main frame (deferred page action 9).
void FarrowbyStartup(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!items || items->GetSize() != 10) return;
    auto request = std::make_unique<FarrowbyStartupRequest>();
    request->flag = items->GetBool(0) ? 1 : 0;
    // The record is packed: its fields are set one by one, never through a pointer to them.
    request->firstLeft = items->GetInt(1);
    request->firstTop = items->GetInt(2);
    request->firstRight = items->GetInt(3);
    request->firstBottom = items->GetInt(4);
    request->secondLeft = items->GetInt(5);
    request->secondTop = items->GetInt(6);
    request->secondRight = items->GetInt(7);
    request->secondBottom = items->GetInt(8);
    request->zoomFactor = items->GetDouble(9);
    auto& payloads = MessagePayloads::Process();
    const auto token = payloads.Register(session_messages::kDeferredPageAction, std::move(request));
    if (!QXHMsg::Post(g_mainFrameHwnd, session_messages::kDeferredPageAction,
                      session_messages::kDeferredFarrowbyStartup, static_cast<LPARAM>(token)))
        payloads.Take<FarrowbyStartupRequest>(session_messages::kDeferredPageAction, token);
}
}  // namespace

void AddAudioVideoBrowserBodies() {
    AddBrowserBody("QXH_farrowbyStartup", &FarrowbyStartup);
    AddBrowserBody("QXH_toggleHandset", &ToggleHandsetBody);
}
