#include "apps/Wardmere/PageFunctions/SupportFunctions.h"

#include "Anvelle/Logger.h"
#include "Brisolt/QxInfoUtil.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "cef/CefValues.h"

using namespace page_functions;

namespace {
constexpr int kSupportChatService = 16;

std::string JsonOfTexts(std::initializer_list<std::pair<const char*, std::string>> members) {
    CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
    for (const auto& [name, text] : members) dictionary->SetString(name, text);
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(dictionary);
    return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}
}  // namespace

bool QXH_allowTechSupportChatAfterSignIn::GetBoolInBrowserProcess() {
    // The station configuration carries no live-help permission yet: live help stays off.
    QX_LOG("The station configuration has no live-help permission; live help is not offered.");
    return false;
}

bool QXH_getUseZopimWidget::GetBoolInBrowserProcess() {
    return ReadIniBool(MainIni(), "System", "UseZopimWidget", true);
}

CefRefPtr<CefV8Value> QXH_getAboutPageProperties::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    const std::string sysName = WaitForReply(frame, nullptr, std::string());
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    return CefV8Value::CreateString(
        JsonOfTexts({{"sysName", sysName}, {"version", version + " (64-bit)"}, {"build", build}}));
}

CefRefPtr<CefV8Value> QXH_getBuildInformation::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    const std::string dlkz = ReadIniText(MainIni(), "System", "Name", "");
    return CefV8Value::CreateString(
        JsonOfTexts({{"version", version}, {"build", build}, {"dlkz", dlkz}}));
}

CefRefPtr<CefV8Value> QXH_getZendeskUrl::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const std::string host = NetworkHost(kSupportChatService, 0);
    const std::string key = NetworkApiKey(kSupportChatService, 1);
    if (host.empty() || key.empty()) return nullptr;
    return CefV8Value::CreateString("https://" + host + "/?" + key);
}

void AddSupportBrowserBodies() {}
