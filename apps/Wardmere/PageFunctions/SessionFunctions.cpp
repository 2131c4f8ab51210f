/*
 * Serves the page's needs around a session: connecting and disconnecting, the endpoint list,
 * sign-in and sign-out, TURN data, result texts and the support-chat probe. Renderer bodies check
 * arguments and either answer locally from INI and network settings or message the browser
 * process, where the bodies registered by AddSessionBrowserBodies run. Longer work, such as
 * connecting or signing in, is posted to the main frame, with its data parked in the process-wide
 * MessagePayloads under a token. Bodies that answer do so on every path, with an empty or default
 * text when their source is missing, because a caller may be waiting.
 */
#include "apps/Wardmere/PageFunctions/SessionFunctions.h"

#include <memory>

#include "apps/Wardmere/Core/MessagePayloads.h"

#include <json/json.h>

#include <cstdint>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/QuellinResultCodeUtils.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Cindral/HttpUtils.h"
#include "Cindral/QXHMsg.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/ConnectionMessageIds.h"
#include "apps/Wardmere/Core/LoginFlowCodes.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/PageFunctions/ArgumentRules.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/CefJson.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"
#include "apps/Wardmere/PageFunctions/ReachabilityReport.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Session/VideoCallHeartbeat.h"
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "shared/portable/lib/Anvelle/CharArray.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "shared/portable/lib/SipGallwent/ServiceReachability/ServiceReachability.h"

using namespace page_functions;

// ---- renderer bodies ----

CefRefPtr<CefV8Value> QXH_connectToEndPoint::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const auto arguments = GetArgumentsForRenderer();
    // A wrong count or a function among the arguments drops the call without telling the page; the
    // count check also makes the fixed indexes below valid.
    if (arguments.size() != 3 && arguments.size() != 4) return nullptr;
    for (const auto& argument : arguments)
        if (argument && argument->IsFunction()) return nullptr;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    SetListItem(list, 0, 's', arguments[0]);
    SetListItem(list, 1, 'b', arguments[1]);
    SetListItem(list, 2, 'b', arguments[2]);
    // The fourth item is filled in even when the page leaves it out, because ConnectToEndPoint
    // ignores a list that does not have exactly four items.
    if (arguments.size() == 4)
        SetListItem(list, 3, 's', arguments[3]);
    else
        list->SetString(3, "");
    SendAsynchMessageToBrowserProcess(frame, list);
    return nullptr;
}

CefRefPtr<CefV8Value> EndpointPreferenceGetter::Answer(const char* key) {
    // Read directly in the renderer, without a round trip to the browser process; a key that was
    // not stored yet gives an empty text.
    return CefV8Value::CreateString(ReadIniText(MainIni(), "System", key, ""));
}

CefRefPtr<CefV8Value> EndpointPreferenceSetter::Store(const char* key) {
    // This check has to come first, as the line below uses argument 0 without testing that it
    // exists.
    if (!TestArguments("ns")) return nullptr;
    // A failed write is logged by the INI layer; the page is not told.
    WriteIniText(MainIni(), "System", key,
                 GetArgumentsForRenderer()[0]->GetStringValue().ToString());
    return nullptr;
}

CefRefPtr<CefV8Value> QXH_getTurnInfo::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    // The buffer starts zeroed, so if nothing is written into it all three slots read as empty
    // texts and the check below answers null.
    char reply[kReplySize] = {};
    SendSynchMessageToBrowserProcess(frame, reply, kReplySize, nullptr);
    CharArray<kMaxText> domain, username, password;
    // The slots have a fixed width of 1,025 bytes, 1,024 for the text and one for its terminator:
    // domain at offset 0, user name at 1,025, password at 2,050. GetTurnInfo writes the same
    // layout, so the two must change together.
    domain.SetFromSlot(reply);
    username.SetFromSlot(reply + kSlot);
    password.SetFromSlot(reply + 2 * kSlot);
    // A TURN server is usable only with all three texts, so a partly filled reply is treated like
    // an empty one.
    const bool valid = !domain.empty() && !username.empty() && !password.empty();
    if (!QxhVerify(valid, "turnInfo.IsValid()", __FILE__, __LINE__, nullptr))
        return CefV8Value::CreateNull();
    // The remaining members do not come from the SIP side but from the generic INI, read here in
    // the renderer. With no entries the page gets a single server, 5 UDP and 5 TCP servers as
    // counts, and no forced relay.
    const auto ini = IniUtils::GetGenericIniPath();
    const auto readOnly = V8_PROPERTY_ATTRIBUTE_READONLY;
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    object->SetValue("domain", CefV8Value::CreateString(domain.str()), readOnly);
    object->SetValue("username", CefV8Value::CreateString(username.str()), readOnly);
    object->SetValue("password", CefV8Value::CreateString(password.str()), readOnly);
    object->SetValue("useSingleTurnServer",
                     CefV8Value::CreateBool(ReadIniBool(ini, "SIP", "UseSingleTurnServer", true)),
                     readOnly);
    object->SetValue(
        "serverCountUdp",
        CefV8Value::CreateInt(ReadIniInt(ini, "SIP", "TokBoxQxhTurnServerCountUdp", 5)), readOnly);
    object->SetValue(
        "serverCountTcp",
        CefV8Value::CreateInt(ReadIniInt(ini, "SIP", "TokBoxQxhTurnServerCountTcp", 5)), readOnly);
    object->SetValue(
        "forceRelay",
        CefV8Value::CreateBool(ReadIniBool(ini, "SIP", "EnableRelayedConnectionsOnly", false)),
        readOnly);
    return object;
}

CefRefPtr<CefV8Value> QXH_getWebRtcProxyHost::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    return CefV8Value::CreateString(NetworkHost(14, 1));
}

CefRefPtr<CefV8Value> QXH_IsResultCodeSuccessForQuellin::ExecuteInRendererProcess(
    CefRefPtr<CefFrame>) {
    // Wrong arguments are answered with false, which the page cannot tell apart from a code that
    // is not a success.
    if (!TestArguments("ni")) return CefV8Value::CreateBool(false);
    const int resultCode = GetArgumentsForRenderer()[0]->GetIntValue();
    return CefV8Value::CreateBool(
        QuellinResultCodeUtils::IsResultCodeSuccessForQuellin(resultCode));
}

// ---- hooks ----

bool QXH_getAddNewEndpointPermission::GetBoolInBrowserProcess() {
    SystemPreferences* preferences = GetSystemPreferences();
    // Before the system preferences exist the answer is false.
    return preferences && preferences->GetAlwaysShowRobotAdd();
}

// ---- browser bodies ----

namespace {
void GetContactHdrUriDomain(PageFunction& call) {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    call.Reply(sip ? sip->GetContactHdrUriDomain() : std::string());
}

void GetTurnInfo(PageFunction& call) {
    // Zero-filled so that the bytes behind each text, and all slots when there is no SIP object,
    // are defined before the whole buffer is sent.
    char reply[QXH_getTurnInfo::kReplySize] = {};
    std::shared_ptr<SipGallwent> spSipGallwent = GetSipGallwent();
    // Without a SIP object the caller still gets the (empty) reply at once instead of waiting
    // out the bound; its renderer body then answers null.
    if (QXH_VERIFY(spSipGallwent.get())) {
        const TurnServerInfo turn = spSipGallwent->GetTurnServerInfo();
        // Going through CharArray bounds each text to its slot, so a long domain cannot run into
        // the user name that starts at byte 1,025.
        CharArray<QXH_getTurnInfo::kMaxText>(turn.domain).CopyTo(reply);
        CharArray<QXH_getTurnInfo::kMaxText>(turn.userName).CopyTo(reply + QXH_getTurnInfo::kSlot);
        CharArray<QXH_getTurnInfo::kMaxText>(turn.password)
            .CopyTo(reply + 2 * QXH_getTurnInfo::kSlot);
    }
    // Sends all 3,075 bytes whatever the text lengths are, since the renderer finds the texts by
    // offset and not by a separator.
    call.ReplyBytes(reply, sizeof(reply));
}

// The contact list's page functions act on the main view's contact-list window; without one
// they do nothing.
void ConnectToEndPoint(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (items->GetSize() != 4) return;
    // The connection is not started here: the request is stored under a token and the main frame
    // picks it up from its message loop, after this body has returned.
    auto request = std::make_unique<ConnectToEndpointRequest>();
    request->endpoint = items->GetString(0).ToString();
    request->firstFlag = items->GetBool(1);
    request->secondFlag = items->GetBool(2);
    request->text = items->GetString(3).ToString();
    auto& payloads = MessagePayloads::Process();
    const auto token = payloads.Register(WM_DEFERRED_PAGE_ACTION, std::move(request));
    // Once the post succeeds the request belongs to the receiver of the message. If it fails
    // nobody else knows the token, so the entry is taken out again here; otherwise it would stay
    // in the process-wide store.
    if (!QXHMsg::Post(g_mainFrameHwnd, WM_DEFERRED_PAGE_ACTION, DEFERRED_CONNECT_TO_ENDPOINT,
                      token))
        payloads.Take<ConnectToEndpointRequest>(WM_DEFERRED_PAGE_ACTION, token);
}

void ConnectDisconnect(PageFunction&, StationServices& services) {
    services.OnConnectToEndpoint(false, false);
}

// Ends the current session with the page's code and text (the renderer sends exactly an integer
// and a text), and clears the session's flags.
void DisconnectWithResultCode(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (items->GetSize() != 2) return;
    // The cast keeps the bits of a code the page can only send as a signed integer: -1 arrives as
    // 4294967295.
    services.SendDisconnectWithResultCode(static_cast<unsigned>(items->GetInt(0)),
                                          items->GetString(1).ToString());
}

void CloseRobotConnection(PageFunction&) {
    ContactListWindow* window = GetContactListWindow();
    // Does nothing unless a connect dialog is open at the moment, so a late or repeated click has
    // no effect.
    if (window && window->GetConnectDialog()) window->GetConnectDialog()->ExitHandler();
}

void AddEndPointToList(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    ContactListWindow* window = GetContactListWindow();
    if (items->GetSize() != 5 || !window) return;
    const std::string displayName = items->GetString(0).ToString();
    const std::string endpointSipUri = items->GetString(1).ToString();
    // One of the two is enough to add an entry; with both empty the call ends without an event to
    // the page.
    if (displayName.empty() && endpointSipUri.empty()) return;
    // A copy is handed to the list, so that the event below reports the address exactly as the
    // page sent it, whatever the call does with its argument. The page can then match the update
    // to its own request.
    std::string sipUri = endpointSipUri;
    std::string errorText;
    const bool added =
        window->AddOrUpdateEndpoint(displayName, sipUri, items->GetString(2).ToString(),
                                    items->GetString(3).ToString(), items->GetBool(4), errorText);
    // The event is raised for failures too; it is how the page learns the outcome, as this body
    // sends no reply.
    Json::Value update(Json::objectValue);
    update["added"] = added;
    update["endpointSipUri"] = endpointSipUri;
    update["errorStr"] = errorText;
    window->Page().RaiseEvent("/connections/addLocalEndpointUpdate", update);
}

void RemoveEndPointFromList(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    ContactListWindow* window = GetContactListWindow();
    if (items->GetSize() != 1 || !window) return;
    window->RemoveEndpoint(items->GetString(0).ToString());
}

void RepopulateContactList(PageFunction&) {
    // The window rebuilds the list in the page by script, so there is nothing to reply.
    if (ContactListWindow* window = GetContactListWindow()) window->JavaScriptInitContactList();
}

// ---- sign-in ----

// Out-of-range items read as false or empty, as the page's list may be short.
bool BoolAt(CefRefPtr<CefListValue> items, size_t index) {
    return index < items->GetSize() && items->GetBool(index);
}
std::string TextAt(CefRefPtr<CefListValue> items, size_t index) {
    return index < items->GetSize() ? items->GetString(index).ToString() : std::string();
}

void DoFMSLogin(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    // The page's order is user name, second text, remember-me, domain, then three tokens. A list
    // of three items therefore still makes a valid request, with the domain and all tokens empty.
    auto request = std::make_unique<FMS2LoginRequest>();
    request->rememberMe = BoolAt(items, 2);
    request->userName = TextAt(items, 0);
    request->secondText = TextAt(items, 1);
    request->enterpriseDomain = TextAt(items, 3);
    request->authToken = TextAt(items, 4);
    request->refreshToken = TextAt(items, 5);
    request->thirdToken = TextAt(items, 6);
    // The request travels as a payload token; the main frame takes it, a failed post takes it
    // back here.
    const MessagePayloads::Token token =
        MessagePayloads::Process().Register(WM_LOGIN_FLOW, std::move(request));
    if (!QXHMsg::Post(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_LOGIN,
                      static_cast<LPARAM>(token)))
        MessagePayloads::Process().Take<FMS2LoginRequest>(WM_LOGIN_FLOW, token);
}

void OnSignout(PageFunction&, StationServices& services) {
    QX_LOG("%s", "User clicked to sign out");
    // The timer is stopped before the sign-out is posted, so it is already off when the main frame
    // gets to the message.
    if (g_mainFrameHwnd) services.StopAutoLogoutTimer();
    QXHMsg::Post(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_SIGNOUT, 0);
}

void ConnectionWizardB1(PageFunction&, StationServices& services) {
    // The wizard exists only during part of the sign-in, so the handler and the wizard are both
    // looked up anew for each click and a click without them is dropped.
    if (SignInHandler* handler = services.GetSignInHandler())
        if (ConnectionWizardBackgroundWnd* wizard = handler->GetConnectionWizard())
            wizard->OnButton1();
}

void ConnectionWizardB3(PageFunction&, StationServices& services) {
    if (SignInHandler* handler = services.GetSignInHandler())
        if (ConnectionWizardBackgroundWnd* wizard = handler->GetConnectionWizard())
            wizard->OnButton3();
}

void ResetErrorCode(PageFunction&, StationServices& services) {
    // Held for the call: a sign-out may replace the application's manager meanwhile.
    if (std::shared_ptr<IdpOauthManager> idp = services.GetIdpOauthManager()) idp->ResetErrorCode();
}

void GetDisplayName(PageFunction& call, StationServices& services) {
    FMS2UserAuthentication* auth = services.GetFMS2UserAuth();
    // An empty name means that there is no authentication object or that it has no name to give.
    call.Reply(auth ? auth->GetDisplayName() : std::string());
}
// The web video call is alive: counts as activity for the logout timer while a main frame
// exists.
void AmbryVideoCallHeartbeat(PageFunction&) {
    if (g_mainFrameHwnd) video_call_heartbeat::Note();
}

// The page's recent-sessions list: the main frame reads the task log (WM_SHOW_SESSION_HISTORY).
void ShowRecentSessions(PageFunction&) {
    QXHMsg::Post(g_mainFrameHwnd, session_messages::kShowSessionHistory, 0, 0);
}
}  // namespace

namespace {
// ---- session information ----

// The reachability report of the SIP side as the page's HTML, measured anew; empty without a
// SIP side.
std::string ReachabilityHtml() {
    // Asked for on each call instead of being kept, because the connection manager may have no SIP
    // side at the time.
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip) return std::string();
    // The refresh has to come before the read below, which would otherwise return the figures of
    // an earlier measurement.
    sip->RefreshServiceReachability();
    ServiceReachability::FullReachabilityInfo info;
    sip->GetServiceReachabilityInfo(info);
    return page_functions::ReachabilityReportHtml(ServiceReachability::FormatReport(info));
}

// Cuts one part out of the full report. GetMediaRelayString cuts out the other from a report of
// its own, so a page that asks for both triggers two measurements and the parts may differ in
// time.
void GetInfoSignalingString(PageFunction& call) {
    call.Reply(page_functions::SignalingPart(ReachabilityHtml()));
}

void GetMediaRelayString(PageFunction& call) {
    call.Reply(page_functions::MediaRelayPart(ReachabilityHtml()));
}

void GetSessionInfo(PageFunction& call) {
    // One copy is used throughout, so the session id and the connect time belong to the same
    // connection even if a new one is recorded meanwhile.
    const OutboundConnectionResult result = LastOutboundConnection::Copy();
    CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
    info->SetString("protocol", "SIP");
    info->SetString("sessionId", result.sipSessionId);
    // An integer while it fits the engine's int; beyond that a double (exact up to 2^53).
    if (result.connectTime >= INT32_MIN && result.connectTime <= INT32_MAX)
        info->SetInt("connectTime", static_cast<int>(result.connectTime));
    else
        info->SetDouble("connectTime", static_cast<double>(result.connectTime));
    call.Reply(page_functions::WriteCefJson(info));
}

void IsJoiningPermisionRequired(PageFunction& call) {
    const auto settings = CopyCurrentSipUserSettings();
    // Without settings the answer is "0", the same as for a user who does not require permission.
    call.Reply(settings && settings->joiningPermissionRequired ? "1" : "0");
}

void ResultCodeToUIMessage(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    // The caller waits: a list of another size gets the empty object at once.
    if (items->GetSize() != 2) {
        call.Reply("{}");
        return;
    }
    UIManager& texts = services.GetUIManager();
    // Gathers what the message templates may need: the code and text from the page, the names of
    // both sides, and the support contact and serial number of this station. The choice of wording
    // is left to QuellinResultCodeUtils.
    QuellinResultCodeUtils::MessageParams params;
    params.resultCode = items->GetInt(0);
    params.resultText = items->GetString(1).ToString();
    params.remoteFullName = g_stationConfig.getRemoteName(false);
    params.remoteShortName = g_stationConfig.getRemoteName(true);
    params.otherPartyName = "Someone else";
    params.localFullName = texts.GetText(127);
    params.localShortName = texts.GetText(128);
    params.allowPluriSence = g_stationConfig.AllowPluriSence();
    params.techSupportContact = QxInfoUtil::getTechSupportContact();
    params.serialNumber = QxSerialNumUtils::getSystemSerialNumber();
    std::string mainText, subText;
    QuellinResultCodeUtils::ResultCodeToUIMessage(params, mainText, subText,
                                                  QxInfoUtil::getCompanyName(true));
    // Both members are present even if a text is empty, unlike in the "{}" given for a malformed
    // list.
    CefRefPtr<CefDictionaryValue> message = CefDictionaryValue::Create();
    message->SetString("mainText", mainText);
    message->SetString("subText", subText);
    call.Reply(page_functions::WriteCefJson(message));
}

// ---- support chat ----
constexpr int kSupportChatService = 16;
// Used for both timeouts of the request, so a host that does not respond delays the reply only
// briefly.
constexpr DWORD kChatProbeTimeoutMs = 1000;

// Whether the support chat's host answers (a redirect counts); the status code otherwise.
void ChatReachableWithRedirect(PageFunction& call) {
    HttpUtils http;
    http.SetTimeout(kChatProbeTimeoutMs, kChatProbeTimeoutMs);
    http.SetReadResponseOnError(true);
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    const std::string host = config.GetHost(kSupportChatService, 0);
    const std::string key = config.GetApiKey(kSupportChatService, 1);
    // Without a configured host or key no request is made, and the page reads the chat as
    // unreachable.
    if (host.empty() || key.empty()) {
        call.Reply("false");
        return;
    }
    std::string response;
    // The last argument is true for every scheme other than exactly "http", so an empty or unknown
    // scheme is handled like https.
    http.Read(host, "/?" + key, response, config.GetScheme(kSupportChatService, 0) != "http");
    const int status = http.GetStatusCode();
    // Only 301 and 302 count as redirects: 302 gives "true", while 307 gives "307" and 404 gives
    // "404". The page must compare with "true" and not just test for a non-empty text.
    call.Reply(status == 200 || status == 301 || status == 302 ? "true" : std::to_string(status));
}
}  // namespace

// The quoted names tie a body to its page function and must match it letter by letter, including
// spellings such as "QXH_isJoiningPermisionRequired"; the C++ function names are free to change.
// Bodies that need the application are registered together with the services object.
void AddSessionBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_getInfoSignalingString", &GetInfoSignalingString);
    AddBrowserBody("QXH_getMediaRelayString", &GetMediaRelayString);
    AddBrowserBody("QXH_getSessionInfo", &GetSessionInfo);
    AddBrowserBody("QXH_isJoiningPermisionRequired", &IsJoiningPermisionRequired);
    AddBrowserBody("QXH_resultCodeToUIMessage", &ResultCodeToUIMessage, services);
    AddBrowserBody("QXH_chatReachableWithRedirect", &ChatReachableWithRedirect);
    AddBrowserBody("QXH_ambryVideoCallHeartbeat", &AmbryVideoCallHeartbeat);
    AddBrowserBody("QXH_showRecentSessions", &ShowRecentSessions);
    AddBrowserBody("QXH_connectToEndPoint", &ConnectToEndPoint);
    AddBrowserBody("QXH_connectDisconnect", &ConnectDisconnect, services);
    AddBrowserBody("QXH_disconnectWithResultCode", &DisconnectWithResultCode, services);
    AddBrowserBody("QXH_closeRobotConnection", &CloseRobotConnection);
    AddBrowserBody("QXH_addEndPointToList", &AddEndPointToList);
    AddBrowserBody("QXH_removeEndPointFromList", &RemoveEndPointFromList);
    AddBrowserBody("QXH_repopulateContactList", &RepopulateContactList);
    AddBrowserBody("QXH_doFMSLogin", &DoFMSLogin);
    AddBrowserBody("QXH_onSignout", &OnSignout, services);
    AddBrowserBody("QXH_connectionWizardB1", &ConnectionWizardB1, services);
    AddBrowserBody("QXH_connectionWizardB3", &ConnectionWizardB3, services);
    AddBrowserBody("QXH_ResetErrorCode", &ResetErrorCode, services);
    AddBrowserBody("QXH_getDisplayName", &GetDisplayName, services);
    AddBrowserBody("QXH_getContactHdrUriDomain", &GetContactHdrUriDomain);
    AddBrowserBody("QXH_getTurnInfo", &GetTurnInfo);
}
