/*
 * Reads and writes user settings, which are spread over the user preferences object, the global
 * station configuration, the main INI file and the application's services. Getters read these
 * directly. Setters built with USER_SETTINGS_SETTER run inside Guarded, which holds the settings
 * mutex and turns an exception into a logged false. The survey and default-view routes do not use
 * that wrapper; they keep their values in INI sections named after the signed-in user, so they
 * need a usable user name first.
 */
#include "apps/Wardmere/Controllers/UserSettingsController.h"

#include <boost/algorithm/string/split.hpp>
#include <json/json.h>
#include <mutex>
#include <optional>
#include <vector>

#include "Anvelle/Logger.h"
#include "Cindral/MediaFiles.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Controllers/IniTextCheck.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserNameCheck.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace {

// Preference changes and their saves, and the default view's read-change-write, from several
// REST tasks at once.
std::mutex g_settingsMutex;

using JsonReads::Member;
using JsonReads::StrictText;

std::filesystem::path MainIni() {
    return IniUtils::IniFile::GetVIXAIniPath();
}

// The fallback is false, so a switch that is not in the file counts as off.
bool SystemSwitch(const char* key) {
    bool value = false;
    IniUtils::ReadValue(MainIni(), "System", key, &value, false, 1024);
    return value;
}

// The signed-in user's name as an INI section part; nullopt before sign-in (an empty name
// would make a "[]" section that every signed-out station shares) or for a refused name.
std::optional<std::string> UserSection(const StationServices& services, const char* purpose) {
    const FMS2UserAuthentication* auth = services.GetFMS2UserAuth();
    // A missing authentication object is treated like an empty name, which leaves callers a single
    // signed-out case.
    const std::string user = auth ? auth->GetUserName() : std::string();
    if (user.empty() || !CheckUserName(user, purpose)) return std::nullopt;
    return user;
}

// The survey is on unless the user's own section turns it off; without a usable user name the file
// is not read and the answer is true.
bool SessionSurveyEnabled(const StationServices& services) {
    bool enabled = true;
    if (const auto user = UserSection(services, "session survey"))
        IniUtils::ReadValue(MainIni(), *user, "SessionSurveyEnabled", &enabled, true, 1024);
    return enabled;
}

// Turns the stored level into the page's name for it. A custom level shows as "custom" only while
// the system switch is on; otherwise the page is told "training", though the stored level stays
// custom.
std::string JoystickName() {
    switch (GetUserPreferences()->settingsLevel) {
        case SettingsLevel_Intermediate:
            return "intermediate";
        case SettingsLevel_Expert:
            return "expert";
        case SettingsLevel_Custom:
            return SystemSwitch("ShowCustomJoystickSettings") ? "custom" : "training";
        default:
            return "training";
    }
}

// Reverse of JoystickName, except that an unknown name, an empty one or one in another letter case
// becomes Training. The system switch is not consulted here.
SettingsLevel JoystickLevel(const std::string& name) {
    if (name == "intermediate") return SettingsLevel_Intermediate;
    if (name == "expert") return SettingsLevel_Expert;
    if (name == "custom") return SettingsLevel_Custom;
    return SettingsLevel_Training;
}

// Machine rules 1 and 2 fix the encryption choice, so the user's setting is reported as not
// enabled; other values leave the choice to the user.
bool SaveMediaEncryptedEnabled() {
    const int rule = TempMediaFiles::GetMachineBasedMediaEncryptionSetting();
    return rule != 1 && rule != 2;
}

// The machine rule wins over the preference: under rule 2 a stored true still reads as false. The
// preference itself is left alone and counts again once the rule is lifted.
bool SaveMediaEncrypted() {
    const int rule = TempMediaFiles::GetMachineBasedMediaEncryptionSetting();
    if (rule == 1) return true;
    if (rule == 2) return false;
    return GetUserPreferences()->saveMediaEncryptedByDefault;
}

Response One(const char* key, const Json::Value& value) {
    Json::Value reply(Json::objectValue);
    reply[key] = value;
    return Response::FromJson(reply);
}

// Runs a guarded setter: a body it cannot read is logged under the key and answered false.
template <typename Fn>
Response Guarded(const char* function, const char* key, Fn&& fn) {
    try {
        // Held until fn returns, so a change and its save do not interleave with those of another
        // guarded setter. A setter body must not lock g_settingsMutex itself, because std::mutex
        // cannot be taken twice by one thread.
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        return Response::FromJson(Json::Value(fn()));
    } catch (...) {
        // Exceptions from later steps, such as a save, also end here with the same text. Nothing
        // is rolled back: what the setter changed before the throw stays changed.
        if (Logger* logger = Logger::Instance())
            logger->LogFormat(__FILE__, __LINE__, function, "Failed to parse '%s' parameter.", key);
        return Response::FromJson(Json::Value(false));
    }
}

// The four texts of an endpoint's default view, or nullopt when it has none.
struct DefaultView {
    // The order matters: the texts are stored joined by commas in this order and recovered by
    // position.
    std::string lastMode, primaryCamName, secondaryCamName, lastVuradicareAppName;
};

std::optional<DefaultView> ReadDefaultView(const std::string& section,
                                           const std::string& endpointId) {
    std::string value;
    IniUtils::ReadValue(MainIni(), section, endpointId, &value, std::string(), 1024);
    std::vector<std::string> pieces;
    // Empty pieces are kept, so "Live,,,Notes" gives four texts with two of them blank. An empty
    // value gives one piece and thus nullopt.
    boost::algorithm::split(pieces, value, [](char c) { return c == ','; });
    if (pieces.size() < 4) return std::nullopt;
    return DefaultView{pieces[0], pieces[1], pieces[2], pieces[3]};
}

}  // namespace

// Defines a setter whose body is a lambda capturing by reference, so it can use request and
// m_services; its return value becomes the JSON reply. The key is used only in the log text, so
// the body must name the JSON member itself. A comma in the body must stand inside parentheses, or
// the preprocessor takes it as the start of another macro argument.
#define USER_SETTINGS_SETTER(Name, key, body)                                          \
    Response UserSettingsController::Name(const Request& request) const {              \
        return Guarded("UserSettingsController::" #Name, key, [&]() -> bool { body }); \
    }

// --- reading ----------------------------------------------------------------------------

Response UserSettingsController::GetGeneralSettings(const Request&) const {
    const UserPreferences* prefs = GetUserPreferences();
    Json::Value reply(Json::objectValue);
    reply["useDefaultBrowser"] = g_stationConfig.LaunchCaredeckInSepBrowser();
    reply["themeVariant"] = m_services.IsThemeOverrideSet();
    reply["autoLogoutTime"] = std::to_string(m_services.GetAutoLogoutMinutes());
    // The page's flag is the opposite of the stored parity: parity true is sent as false.
    // SetReverseHeadTilt negates it again on the way in.
    reply["reverseHeadTilt"] = !prefs->headTiltParity;
    reply["joystickExperience"] = JoystickName();
    reply["showCustomJoystickOption"] = SystemSwitch("ShowCustomJoystickSettings");
    reply["smartNotesEnabled"] = prefs->smartNotesEnabled;
    reply["isSessionSurveyEnabled"] = SessionSurveyEnabled(m_services);
    return Response::FromJson(reply);
}

Response UserSettingsController::GetOpenVuradicareAppsDefaultBrowser(const Request&) const {
    return One("useDefaultBrowser", g_stationConfig.LaunchCaredeckInSepBrowser());
}
Response UserSettingsController::GetApplicationThemeVariant(const Request&) const {
    return One("themeVariant", m_services.IsThemeOverrideSet());
}
Response UserSettingsController::GetAutoLogoutTime(const Request&) const {
    return One("autoLogoutTime", std::to_string(m_services.GetAutoLogoutMinutes()));
}
Response UserSettingsController::GetReverseHeadTilt(const Request&) const {
    return One("reverseHeadTilt", !GetUserPreferences()->headTiltParity);
}
Response UserSettingsController::GetJoystickExperience(const Request&) const {
    return One("joystickExperience", JoystickName());
}
Response UserSettingsController::GetCustomJoystickExperience(const Request&) const {
    return One("showCustomJoystickOption", SystemSwitch("ShowCustomJoystickSettings"));
}
Response UserSettingsController::GetEndpointSettingToggle(const Request&) const {
    return One("sessionPreferencesEnabled", GetUserPreferences()->saveSessionPreferences);
}
Response UserSettingsController::GetSmartNotesEnabled(const Request&) const {
    return One("smartNotesEnabled", GetUserPreferences()->smartNotesEnabled);
}
Response UserSettingsController::GetProxyServerSettingsEnabled(const Request&) const {
    return One("proxyServerSettingsEnabled", SystemSwitch("ShowProxyServerSettings"));
}
Response UserSettingsController::GetIsSessionSurveyEnabled(const Request&) const {
    return One("isSessionSurveyEnabled", SessionSurveyEnabled(m_services));
}

Response UserSettingsController::GetAudioVideoSettings(const Request&) const {
    const UserPreferences* prefs = GetUserPreferences();
    Json::Value reply(Json::objectValue);
    reply["advancedControlsEnabled"] = prefs->advancedVideoControls;
    // This member tells whether the user may choose, the next one what applies now; under machine
    // rule 1 they are false and true.
    reply["saveMediaEncryptedEnabled"] = SaveMediaEncryptedEnabled();
    reply["saveMediaEncrypted"] = SaveMediaEncrypted();
    reply["saveSessionPreferences"] = prefs->saveSessionPreferences;
    reply["saveMediaAutomatically"] = g_stationConfig.GetSaveMediaAutomatically();
    reply["isConnected"] = Gallwent::Inst().IsConnected();
    reply["saveMediaPath"] = g_stationConfig.GetSaveMediaDirectoryPath().string();
    reply["webRtcAgcEnabled"] = prefs->webRtcAgcEnabled;
    return Response::FromJson(reply);
}

Response UserSettingsController::GetIsSaveMediaPathValid(const Request&) const {
    const std::filesystem::path path = g_stationConfig.GetSaveMediaDirectoryPath();
    // The folder is checked only when automatic saving is on and a folder is set; in the other
    // cases the answer is true.
    const bool valid = !g_stationConfig.GetSaveMediaAutomatically() || path.empty() ||
                       MediaFilePaths::IsValidSaveMediaPath(path);
    return One("isSaveMediaPathValid", valid);
}

// --- guarded setters --------------------------------------------------------------------

USER_SETTINGS_SETTER(SetOpenVuradicareAppsDefaultBrowser, "useDefaultBrowser", {
    g_stationConfig.LaunchCaredeckInSepBrowser(
        Member(request.GetJsonBody(), "useDefaultBrowser").asBool());
    return true;
})

USER_SETTINGS_SETTER(SetApplicationThemeVariant, "themeVariant", {
    const int variant = Member(request.GetJsonBody(), "themeVariant").asBool() ? 1 : 0;
    // The theme change reaches the page's frames, which belong to the UI thread.
    StationServices& services = m_services;
    UiDispatcher::Run([&services, variant] { services.ChangeGlobalTheme(variant); });
    return true;
})

USER_SETTINGS_SETTER(SetAutoLogoutTime, "autoLogoutTime", {
    m_services.SetAutoLogoutMinutes(
        std::stoi(StrictText(Member(request.GetJsonBody(), "autoLogoutTime"))));
    return true;
})

USER_SETTINGS_SETTER(SetReverseHeadTilt, "reverseHeadTilt", {
    const bool reverse = Member(request.GetJsonBody(), "reverseHeadTilt").asBool();
    GetUserPreferences()->SetHeadTiltParity(!reverse);
    GetUserPreferences()->save();
    return true;
})

USER_SETTINGS_SETTER(SetJoystickExperience, "joystickExperience", {
    const SettingsLevel level =
        JoystickLevel(StrictText(Member(request.GetJsonBody(), "joystickExperience")));
    UserPreferences* prefs = GetUserPreferences();
    if (prefs->settingsLevel != level) prefs->settingsLevel = level;
    prefs->save();
    return true;
})

USER_SETTINGS_SETTER(SetSmartNotesEnabled, "smartNotesEnabled", {
    GetUserPreferences()->smartNotesEnabled =
        Member(request.GetJsonBody(), "smartNotesEnabled").asBool();
    GetUserPreferences()->save();
    return true;
})

USER_SETTINGS_SETTER(SetAdvancedControlsEnabled, "advancedControlsEnabled", {
    const bool enabled = Member(request.GetJsonBody(), "advancedControlsEnabled").asBool();
    GetUserPreferences()->advancedVideoControls = enabled;
    GetUserPreferences()->save();
    // The network tab's video-mode selector follows, when a session's panel has that tab; the
    // panel lives on the UI thread.
    UiDispatcher::Run([enabled] {
        // The tab is looked up inside the dispatched function, so the pointer is both found and
        // used on the UI thread.
        if (NetworkWnd* tab =
                advanced_controls::FindTabAs<NetworkWnd>(advanced_controls::kNetworkTab))
            tab->ShowVideoModeSelector(enabled);
    });
    return true;
})

USER_SETTINGS_SETTER(SetUserSessionPreferences, "saveSessionPreferences", {
    GetUserPreferences()->saveSessionPreferences =
        Member(request.GetJsonBody(), "saveSessionPreferences").asBool();
    GetUserPreferences()->save();
    return true;
})

USER_SETTINGS_SETTER(SetSaveMediaEncrypted, "saveMediaEncrypted", {
    const bool encrypt = Member(request.GetJsonBody(), "saveMediaEncrypted").asBool();
    UserPreferences* prefs = GetUserPreferences();
    if (encrypt != prefs->saveMediaEncryptedByDefault) {
        // Reached only when the value differs, so sending the same choice again causes no engine
        // call, log entry or save.
        prefs->saveMediaEncryptedByDefault = encrypt;
        Farrowby& engine = m_services.GetFarrowby();
        if (engine.IsInitialized()) engine.SetSaveMediaEncryptedByDefault(encrypt);
        m_services.LogSaveMediaEncryptedSetting();
        prefs->save();
    }
    return true;
})

USER_SETTINGS_SETTER(SetSaveMediaAutomatically, "saveMediaAutomatically", {
    const bool automatically = Member(request.GetJsonBody(), "saveMediaAutomatically").asBool();
    if (automatically != g_stationConfig.GetSaveMediaAutomatically())
        g_stationConfig.SetSaveMediaAutomatically(automatically);
    return true;
})

USER_SETTINGS_SETTER(SetSaveMediaPath, "saveMediaPath", {
    if (!g_stationConfig.GetSaveMediaAutomatically()) return true;
    const std::string path = StrictText(Member(request.GetJsonBody(), "saveMediaPath"));
    // The folder also bounds what the file-open route and the movie scheme may touch.
    if (!MediaFilePaths::IsValidSaveMediaPath(path)) {
        QX_LOG("%s", "Refused a save-media folder that is not a valid save path.");
        // The previous folder stays in force. This is reached only with automatic saving on; while
        // it is off, the setter answers true without reading or storing the path, so a client must
        // switch automatic saving on before it sends a new folder.
        return false;
    }
    g_stationConfig.SetSaveMediaDirectoryPath(path);
    return true;
})

USER_SETTINGS_SETTER(SetWebRtcAgcEnable, "webRtcAgcEnabled", {
    GetUserPreferences()->webRtcAgcEnabled =
        Member(request.GetJsonBody(), "webRtcAgcEnabled").asBool();
    GetUserPreferences()->save();
    return true;
})

// --- unguarded --------------------------------------------------------------------------

Response UserSettingsController::SetIsSessionSurveyEnabled(const Request& request) const {
    // Runs outside Guarded, so a value asBool cannot convert throws out of this handler instead of
    // being answered with false.
    const bool enabled = Member(request.GetJsonBody(), "isSessionSurveyEnabled").asBool();
    const auto user = UserSection(m_services, "session survey");
    if (!user) return Response::FromJson(Json::Value(false));
    IniUtils::WriteValue(MainIni(), *user, "SessionSurveyEnabled", enabled);
    return Response::FromJson(Json::Value(true));
}

// Gives false without an endpoint id; null when there is no usable user name, the id is refused or
// no view is stored; otherwise an object with the four texts, some of which may be empty.
Response UserSettingsController::GetEndpointDefaultView(const Request& request) const {
    const std::string endpointId =
        Member(request.GetJsonBody(), "lastEndpointIdConnected").asString();
    if (endpointId.empty()) return Response::FromJson(Json::Value(false));
    const auto user = UserSection(m_services, "default view");
    if (!user || !IniTextCheck::IsSafeName(endpointId)) return Response::FromJson(Json::Value());
    Json::Value reply;
    if (const auto view = ReadDefaultView("Connection-" + *user, endpointId)) {
        reply["lastMode"] = view->lastMode;
        reply["primaryCamName"] = view->primaryCamName;
        reply["secondaryCamName"] = view->secondaryCamName;
        reply["lastVuradicareAppName"] = view->lastVuradicareAppName;
    }
    return Response::FromJson(reply);
}

Response UserSettingsController::SetEndpointDefaultView(const Request& request) const {
    const Json::Value body = request.GetJsonBody();
    const std::string newMode = Member(body, "newMode").asString();
    const std::string endpointId = Member(body, "lastEndpointIdConnected").asString();
    const std::string primary = Member(body, "primaryCamName").asString();
    const std::string secondary = Member(body, "secondaryCamName").asString();
    const std::string appName = Member(body, "lastVuradicareAppName").asString();
    if (endpointId.empty()) return Response::FromJson(Json::Value(false));
    // The endpoint id is an INI key and the texts its value: nothing that could start a new
    // line or key.
    if (!IniTextCheck::IsSafeName(endpointId) || !IniTextCheck::IsSafeValue(newMode) ||
        !IniTextCheck::IsSafeValue(primary) || !IniTextCheck::IsSafeValue(secondary) ||
        !IniTextCheck::IsSafeValue(appName)) {
        QX_LOG(
            "%s",
            "Refused a default view holding a control character (or a key with \"[\", \"]\" or \"=\").");
        return Response::FromJson(Json::Value(false));
    }
    const auto user = UserSection(m_services, "default view");
    if (!user) return Response::FromJson(Json::Value(false));
    const std::string section = "Connection-" + *user;

    // Held across the read, the change and the write. Otherwise two requests changing different
    // texts could start from the same old value, and the later write would undo the earlier one.
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    DefaultView view = ReadDefaultView(section, endpointId).value_or(DefaultView{});
    // One text changes per request: the first non-empty one in the order mode, primary, secondary,
    // app. A body with both newMode and primaryCamName changes only the mode. Empty means not
    // given, so a stored text cannot be blanked this way, and four empty texts write nothing.
    if (!newMode.empty())
        view.lastMode = newMode;
    else if (!primary.empty())
        view.primaryCamName = primary;
    else if (!secondary.empty())
        view.secondaryCamName = secondary;
    else if (!appName.empty())
        view.lastVuradicareAppName = appName;
    else
        return Response::FromJson(Json::Value(false));
    // The three commas are written even around empty texts, because ReadDefaultView wants at least
    // four pieces. A first newMode of "Live" is stored as "Live,,,"; a later primaryCamName of
    // "Cam1" makes it "Live,Cam1,,".
    const std::string value = view.lastMode + "," + view.primaryCamName + "," +
                              view.secondaryCamName + "," + view.lastVuradicareAppName;
    return Response::FromJson(
        Json::Value(IniUtils::WriteValue(MainIni(), section, endpointId, value)));
}
