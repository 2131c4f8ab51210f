/*
 * Gives the page its network information and starts network actions for it. The proxy addresses,
 * the service host and the key are answered directly in the renderer from configuration, with no
 * message to the browser process. The rest are browser bodies registered by
 * AddNetworkBrowserBodies, which read live state or post a message to the main frame. The sign-in
 * network test spans two calls: one stores the page's text in the services and starts the login
 * flow, and the other reads the text back.
 */
#include "apps/Wardmere/PageFunctions/NetworkFunctions.h"

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Hobrin/Hobrin.h"
#include "Kestwin/CefProxyUtils.h"
#include "apps/Wardmere/Core/LoginFlowCodes.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/CefJson.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/PageFunctions/WizardBodies.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/SignIn/StatusRecord.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

namespace {
// Network services of the environment configuration these functions read.
constexpr int kSegmentService = 13;
// These numbers select an entry in the environment configuration and must agree with its service
// numbering.
constexpr int kSaasService = 15;
}  // namespace

// Builds the list afresh from the generic INI file and the environment configuration on each call;
// with no proxy servers the page gets an empty array.
CefRefPtr<CefV8Value> QXH_getCefProxyUrls::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const CefProxyUtils proxies(IniUtils::GetGenericIniPath(),
                                NetworkEnvironment::Inst().GetConfig());
    const unsigned count = proxies.GetNumProxyServers();
    CefRefPtr<CefV8Value> urls = CefV8Value::CreateArray(static_cast<int>(count));
    // Proxy servers count from 1 and the array from 0. With three servers, element 0 holds server
    // 1 and element 2 holds server 3, so the page must add 1 to an array position to get the
    // number QXH_setPreferredCefProxyIndex expects.
    for (unsigned i = 0; i < count; ++i)
        urls->SetValue(static_cast<int>(i),
                       CefV8Value::CreateString("https://" + proxies.GetProxyServerDomain(i + 1)));
    return urls;
}

// The page gets an empty string, not null, when no host is configured.
CefRefPtr<CefV8Value> QXH_getSaasHost::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    return CefV8Value::CreateString(page_functions::NetworkHost(kSaasService, 0));
}

// Uses platform 1, whereas the host above is read for platform 0; the two lookups are separate
// entries.
CefRefPtr<CefV8Value> QXH_getSegmentKey::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    return CefV8Value::CreateString(page_functions::NetworkApiKey(kSegmentService, 1));
}

namespace {
void IsCefProxyEnabled(PageFunction& call, StationServices& services) {
    // The flag belongs to the main browser handler: before it exists the proxy counts as off.
    CefRefPtr<VixaCefSimpleHandler> handler = services.GetMainBrowserHandler();
    call.Reply(handler && handler->IsProxyEnabled() ? "1" : "0");
}

// The page's choice of browser proxy (1..n; 0 = none). Observers (every browser handler)
// hear of a change only; the caller is always answered.
void SetPreferredCefProxyIndex(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    // The sign is tested before the cast, because -1 would otherwise turn into a huge unsigned
    // index. There is no upper limit here: a number above the count of proxies is stored as given.
    if (items->GetSize() == 1 && items->GetInt(0) >= 0) {
        const auto index = static_cast<unsigned>(items->GetInt(0));
        if (index != CefProxyUtils::s_preferredCefProxyIndex.Get()) {
            // The value is set before the observers are notified, so those that read it back find
            // the new index.
            CefProxyUtils::s_preferredCefProxyIndex.Set(index);
            CefProxyUtils::s_preferredCefProxyIndex.Notify();
        }
    } else {
        QX_LOG("ERROR: the preferred proxy index must be one number of 0 or more; it stays %u.",
               CefProxyUtils::s_preferredCefProxyIndex.Get());
    }
    // Sent after a refused index too; the empty text ends the caller's wait and does not say
    // whether the index was accepted.
    call.Reply(std::string());
}
// The wizard on its network-test page, unless a session runs.
void RunNetworkTests(PageFunction&, StationServices& services) {
    wizard_bodies::StartAVWizard(wizard_bodies::AppTargets(services), kElsmereNetworkTestMode);
}

// The SIP side's state in the station's status names: "ready" registered, "off" not, "none"
// without a SIP side.
std::string SipStatusName() {
    // The null test comes first because there may be no SIP side to ask, which is a different
    // status from being unregistered.
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip) return StatusRecord::StatusToString(StatusRecord::None);
    return StatusRecord::StatusToString(sip->IsRegistered() ? StatusRecord::Ready
                                                            : StatusRecord::Off);
}

// Collects the connection state into one JSON object. All six members are present in the reply;
// what is not known is an empty string, so the page need not test for missing members.
void GetConnectivityOptions(PageFunction& call, StationServices& services) {
    const bool connected = Gallwent::Inst().IsConnected();
    std::string officialName, locationName;
    // The names belong to the last outbound connection, so they are taken over only while
    // connected. Otherwise both stay empty.
    if (connected) {
        const OutboundConnectionResult result = LastOutboundConnection::Copy();
        officialName = result.remoteName;
        locationName = result.displayName;
    }
    std::string authAndConnType;
    // There are three outcomes: empty without an authentication object, "SIPv2" for type 0, and
    // "Unknown" for any other type.
    if (const FMS2UserAuthentication* auth = services.GetFMS2UserAuth())
        authAndConnType = auth->GetAuthAndConnType() == 0 ? "SIPv2" : "Unknown";
    CefRefPtr<CefDictionaryValue> options = CefDictionaryValue::Create();
    options->SetBool("isConnected", connected);
    options->SetString("sipStatus", SipStatusName());
    // The service check runs before the reply is written, so the page waits for as long as it
    // takes.
    options->SetString("fmsStatus",
                       Hobrin::monitor__checkFms2Service() ? "Connected" : "Not Connected");
    options->SetString("authAndConnType", authAndConnType);
    options->SetString("officialName", officialName);
    options->SetString("locationName", locationName);
    call.Reply(page_functions::WriteCefJson(options));
}

// Returns the text last stored by RunNetworkTestsFromSignIn; reading does not clear it here.
void GetRunNetworkTestsFromPage(PageFunction& call, StationServices& services) {
    call.Reply(services.GetNetworkTestsFromPage());
}

// The sign-in page asks for the network tests; the login flow runs them and the page reads
// its text back (QXH_getRunNetworkTestsFromPage).
void RunNetworkTestsFromSignIn(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (items->GetSize() != 1) return;
    // Stored before the message is posted, so the text is already in place when the login flow
    // starts the tests.
    services.SetNetworkTestsFromPage(items->GetString(0).ToString());
    QXHMsg::Post(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_RUN_NETWORK_TESTS, 0);
}

// The main frame shows the dialog on receiving the message, so this body does not wait for the
// user.
void SetProxyServer(PageFunction&) {
    QXHMsg::Post(g_mainFrameHwnd, WM_SHOW_PROXY_SERVER_DIALOG, 0, 0);
}
}  // namespace

// The classes answered in the renderer are absent here, as their calls do not reach the browser
// process. QXH_isCefProxyEnabled has an empty class and depends on its entry.
void AddNetworkBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_isCefProxyEnabled", &IsCefProxyEnabled, services);
    AddBrowserBody("QXH_setPreferredCefProxyIndex", &SetPreferredCefProxyIndex);
    AddBrowserBody("QXH_runNetworkTests", &RunNetworkTests, services);
    AddBrowserBody("QXH_getConnectivityOptions", &GetConnectivityOptions, services);
    AddBrowserBody("QXH_getRunNetworkTestsFromPage", &GetRunNetworkTestsFromPage, services);
    AddBrowserBody("QXH_runNetworkTestsFromSignIn", &RunNetworkTestsFromSignIn, services);
    AddBrowserBody("QXH_setProxyServer", &SetProxyServer);
}
