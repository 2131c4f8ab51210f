#include "apps/Wardmere/PageFunctions/SessionFunctions.h"

#include "Anvelle/QuellinResultCodeUtils.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "apps/Wardmere/SessionMessageIds.h"
#include "apps/Wardmere/VideoCallHeartbeat.h"
#include "apps/Wardmere/WardmereApp.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/PageFunctions/ArgumentSpec.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/SystemPreferences.h"
#include "shared/portable/lib/Anvelle/CharArray.h"

using namespace page_functions;

// ---- renderer bodies ----

CefRefPtr<CefV8Value> QXH_connectToEndPoint::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const auto arguments = GetArgumentsForRenderer();
    if (arguments.size() != 3 && arguments.size() != 4) return nullptr;
    for (const auto& argument : arguments)
        if (argument && argument->IsFunction()) return nullptr;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    SetListItem(list, 0, 's', arguments[0]);
    SetListItem(list, 1, 'b', arguments[1]);
    SetListItem(list, 2, 'b', arguments[2]);
    if (arguments.size() == 4)
        SetListItem(list, 3, 's', arguments[3]);
    else
        list->SetString(3, "");
    SendAsynchMessageToBrowserProcess(frame, list);
    return nullptr;
}

CefRefPtr<CefV8Value> EndpointPreferenceGetter::Answer(const char* key) {
    return CefV8Value::CreateString(ReadIniText(MainIni(), "System", key, ""));
}

CefRefPtr<CefV8Value> EndpointPreferenceSetter::Store(const char* key) {
    if (!TestArguments("ns")) return nullptr;
    // A failed write is logged by the INI layer; the page is not told.
    WriteIniText(MainIni(), "System", key, GetArgumentsForRenderer()[0]->GetStringValue().ToString());
    return nullptr;
}

CefRefPtr<CefV8Value> QXH_getTurnInfo::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    char reply[kReplySize] = {};
    SendSynchMessageToBrowserProcess(frame, reply, kReplySize, nullptr);
    CharArray<kMaxText> domain, username, password;
    domain.SetFromSlot(reply);
    username.SetFromSlot(reply + kSlot);
    password.SetFromSlot(reply + 2 * kSlot);
    const bool valid = !domain.empty() && !username.empty() && !password.empty();
    if (!QxhVerify(valid, "turnInfo.IsValid()", __FILE__, __LINE__, nullptr)) return CefV8Value::CreateNull();
    const auto ini = IniUtils::GetGenericIniPath();
    const auto readOnly = V8_PROPERTY_ATTRIBUTE_READONLY;
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    object->SetValue("domain", CefV8Value::CreateString(domain.str()), readOnly);
    object->SetValue("username", CefV8Value::CreateString(username.str()), readOnly);
    object->SetValue("password", CefV8Value::CreateString(password.str()), readOnly);
    object->SetValue("useSingleTurnServer", CefV8Value::CreateBool(ReadIniBool(ini, "SIP", "UseSingleTurnServer", true)),
                     readOnly);
    object->SetValue("serverCountUdp", CefV8Value::CreateInt(ReadIniInt(ini, "SIP", "TokBoxQxhTurnServerCountUdp", 5)),
                     readOnly);
    object->SetValue("serverCountTcp", CefV8Value::CreateInt(ReadIniInt(ini, "SIP", "TokBoxQxhTurnServerCountTcp", 5)),
                     readOnly);
    object->SetValue("forceRelay", CefV8Value::CreateBool(ReadIniBool(ini, "SIP", "EnableRelayedConnectionsOnly", false)),
                     readOnly);
    return object;
}

CefRefPtr<CefV8Value> QXH_getWebRtcProxyHost::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    return CefV8Value::CreateString(NetworkHost(14, 1));
}

CefRefPtr<CefV8Value> QXH_IsResultCodeSuccessForQuellin::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    if (!TestArguments("ni")) return CefV8Value::CreateBool(false);
    const int resultCode = GetArgumentsForRenderer()[0]->GetIntValue();
    return CefV8Value::CreateBool(QuellinResultCodeUtils::IsResultCodeSuccessForQuellin(resultCode));
}

// ---- hooks ----

void QXH_disconnectWithResultCode::DisconnectWithResultCode(int resultCode, const std::string& text) {
    // Ends the current session through the SIP connection manager with the page's code and text.
    Gallwent::Inst().Disconnect(resultCode, text.c_str());
}

bool QXH_getAddNewEndpointPermission::GetBoolInBrowserProcess() {
    SystemPreferences* preferences = GetSystemPreferences();
    return preferences && preferences->GetAlwaysShowRobotAdd();
}

// ---- browser bodies ----

namespace {
void GetContactHdrUriDomain(PageFunction& call) {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    call.Reply(sip ? sip->GetContactHdrUriDomain() : std::string());
}

void GetTurnInfo(PageFunction& call) {
    char reply[QXH_getTurnInfo::kReplySize] = {};
    std::shared_ptr<SipGallwent> spSipGallwent = GetSipGallwent();
    // Without a SIP object the caller still gets the (empty) reply at once instead of waiting
    // out the bound; its renderer body then answers null.
    if (QXH_VERIFY(spSipGallwent.get())) {
        const TurnServerInfo turn = spSipGallwent->GetTurnServerInfo();
        CharArray<QXH_getTurnInfo::kMaxText>(turn.domain).CopyTo(reply);
        CharArray<QXH_getTurnInfo::kMaxText>(turn.userName).CopyTo(reply + QXH_getTurnInfo::kSlot);
        CharArray<QXH_getTurnInfo::kMaxText>(turn.password).CopyTo(reply + 2 * QXH_getTurnInfo::kSlot);
    }
    call.ReplyBytes(reply, sizeof(reply));
}
// The web video call is alive: counts as activity for the logout timer while a main frame
// exists.
void AmbryVideoCallHeartbeat(PageFunction&) {
    if (g_mainFrameHwnd) video_call_heartbeat::Note();
}

// The page's recent-sessions list: the main frame reads the task log (WM_SHOW_SESSION_HISTORY).
void ShowRecentSessions(PageFunction&) { QXHMsg::Post(g_mainFrameHwnd, session_messages::kShowSessionHistory, 0, 0); }
}  // namespace

void AddSessionBrowserBodies() {
    AddBrowserBody("QXH_ambryVideoCallHeartbeat", &AmbryVideoCallHeartbeat);
    AddBrowserBody("QXH_showRecentSessions", &ShowRecentSessions);
    AddBrowserBody("QXH_getContactHdrUriDomain", &GetContactHdrUriDomain);
    AddBrowserBody("QXH_getTurnInfo", &GetTurnInfo);
}
