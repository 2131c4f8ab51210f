/*
 * Answers the page's questions about support and about the product itself, and opens the support
 * chat in a window of its own. Version, build and chat address are worked out in the renderer; the
 * system name, the support options and the chat window need the browser process, where
 * preferences, UI texts and the main browser handler are at hand. Structured answers travel as
 * JSON text which the page has to parse. The chat host and key come from the network settings, and
 * both must be present for a chat address to be formed.
 */
#include "apps/Wardmere/PageFunctions/SupportFunctions.h"

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/CefJson.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "cef/CefBrowser.h"
#include "cef/CefValues.h"
#include "win32/Constants.h"

using namespace page_functions;

namespace {
constexpr int kSupportChatService = 16;

// Builds the object through the JSON writer and not by joining strings, so quotes or backslashes
// in a text, for instance in a system name, cannot break the result. A name given twice keeps the
// last text.
std::string JsonOfTexts(std::initializer_list<std::pair<const char*, std::string>> members) {
    CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
    for (const auto& [name, text] : members) dictionary->SetString(name, text);
    return WriteCefJson(dictionary);
}
}  // namespace

bool QXH_allowTechSupportChatAfterSignIn::GetBoolInBrowserProcess() {
    return g_stationConfig.AllowLiveHelp();
}

bool QXH_getUseZopimWidget::GetBoolInBrowserProcess() {
    // The widget is on unless the INI turns it off.
    return ReadIniBool(MainIni(), "System", "UseZopimWidget", true);
}

CefRefPtr<CefV8Value> QXH_getAboutPageProperties::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    // Only the system name needs the browser process, whose GetAboutPageProperties body replies
    // with it as plain text. The version and build are read here, after that wait.
    const std::string sysName = WaitForReply(frame, nullptr, std::string());
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    return CefV8Value::CreateString(
        JsonOfTexts({{"sysName", sysName}, {"version", version + " (64-bit)"}, {"build", build}}));
}

CefRefPtr<CefV8Value> QXH_getBuildInformation::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    // Stays an empty text when the INI has no such entry; the member is still present in the JSON.
    const std::string dlkz = ReadIniText(MainIni(), "System", "Name", "");
    return CefV8Value::CreateString(
        JsonOfTexts({{"version", version}, {"build", build}, {"dlkz", dlkz}}));
}

CefRefPtr<CefV8Value> QXH_getZendeskUrl::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const std::string host = NetworkHost(kSupportChatService, 0);
    const std::string key = NetworkApiKey(kSupportChatService, 1);
    // The page gets no value instead of an incomplete address when the host or the key is not
    // configured.
    if (host.empty() || key.empty()) return nullptr;
    return CefV8Value::CreateString("https://" + host + "/?" + key);
}

// ---- browser bodies ----

namespace {
void AllowTechSupportChat(PageFunction& call) {
    call.Reply(g_stationConfig.AllowLiveChat() ? "1" : "0");
}

void GetTechSupportContact(PageFunction& call) {
    call.Reply(QxInfoUtil::getTechSupportContact());
}

void GetAboutPageProperties(PageFunction& call) {
    const SystemPreferences* preferences = GetSystemPreferences();
    // Replies even without preferences, since the renderer is waiting; the page then shows an
    // empty system name.
    call.Reply(preferences ? std::string(preferences->systemName) : std::string());
}

// The user-interface type whose page shows the support contact.
constexpr int kUiTypeWithSupportText = 1;

void GetSupportOptions(PageFunction& call, StationServices& services) {
    UIManager& texts = services.GetUIManager();
    CefRefPtr<CefDictionaryValue> options = CefDictionaryValue::Create();
    options->SetBool("showQXHOnly", ReadIniBool(MainIni(), "System", "QXHSupportOnly", false));
    options->SetBool("isConnected", Gallwent::Inst().IsConnected());
    // The member is present for the other interface types too, but empty, so the page can test the
    // text without checking for the key.
    options->SetString("supportStr",
                       g_stationConfig.getUserInterfaceType() == kUiTypeWithSupportText
                           ? texts.GetText(117)
                           : std::string());
    options->SetString("rebootRobotStr", texts.GetText(118));
    call.Reply(WriteCefJson(options));
}

// The support-chat widget in a top-level browser window of its own. The widget key is a
// credential of the service: it goes into the URL and never into the log.
constexpr const char* kPopoutTitle = "Morvessa Vuradi Support";
constexpr int kPopoutWidth = 550;
constexpr int kPopoutHeight = 640;

void OpenZendeskPopout(PageFunction&, StationServices& services) {
    QX_LOG("%s", "Enter. ");
    const std::string host = NetworkHost(kSupportChatService, 0);
    const std::string key = NetworkApiKey(kSupportChatService, 1);
    if (host.empty() || key.empty()) {
        QX_LOG("%s", "No support-chat host or key is configured; the chat pop-out does not open.");
        QX_LOG("%s", "Return. ");
        return;
    }
    QX_LOG("Support-chat host %s and its key found.", host.c_str());
    DpiManager& dpi = DpiManager::GetInstance();
    // Refreshed before the scale is read, so the window is sized for the current display setting
    // and not for an earlier one.
    dpi.RefreshDpi();
    const double scale = dpi.m_scale.Get();
    CefWindowInfo window;
    window.window_name = kPopoutTitle;
    // The size is given for a scale of 1 and fractions are cut off: at 1.5 the window is 825 by
    // 960, at 1.25 it is 687 by 800. The system chooses the position.
    window.bounds = CefRect(CW_USEDEFAULT, CW_USEDEFAULT, static_cast<int>(kPopoutWidth * scale),
                            static_cast<int>(kPopoutHeight * scale));
    // Robot stations leave the window style to CEF, the others ask for the Alloy style explicitly.
    window.runtime_style =
        IniUtils::IsRobot() ? CEF_RUNTIME_STYLE_DEFAULT : CEF_RUNTIME_STYLE_ALLOY;
    // The widget page is served from the support-chat service's own host.
    const std::string page = "https://" + host + "/widget/livechat.html";
    QX_LOG("Opening the support-chat pop-out at %s?key=...&lang=en", page.c_str());
    CefRefPtr<VixaCefSimpleHandler> handler = services.GetMainBrowserHandler();
    // Without a main browser handler the creation is not attempted, and both cases end in the same
    // error line. Success only means that CEF accepted the request; the window itself appears
    // later.
    if (!handler ||
        !CefBrowserHost::CreateBrowser(window, handler, page + "?key=" + key + "&lang=en",
                                       CefBrowserSettings(), nullptr, nullptr))
        QX_LOG("%s", "ERROR: the support-chat pop-out could not be opened.");
    QX_LOG("%s", "Return. ");
}
}  // namespace

void AddSupportBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_allowTechSupportChat", &AllowTechSupportChat);
    AddBrowserBody("QXH_getTechSupportContact", &GetTechSupportContact);
    AddBrowserBody("QXH_getAboutPageProperties", &GetAboutPageProperties);
    AddBrowserBody("QXH_getSupportOptions", &GetSupportOptions, services);
    AddBrowserBody("QXH_openZendeskPopout", &OpenZendeskPopout, services);
}
