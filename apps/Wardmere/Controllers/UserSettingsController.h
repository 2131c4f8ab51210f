/*
 * Binds sub-paths and HTTP verbs to member functions in DeclareRoutes; the handlers reach the rest
 * of the station through the StationServices reference given to the constructor. Several settings
 * use one path for reading and writing and differ only in the verb, while others have a path for
 * each direction. Requests share no state in the controller itself, since that reference is its
 * only member. A new endpoint needs both a handler declaration and an entry in DeclareRoutes.
 */
#pragma once
// "app/user-settings": the signed-in user's general and audio/video settings and the default
// view of each endpoint. The settings live in the user's preferences, the station
// configuration, the application object, the main INI and the media engine; nothing is kept
// here. Guarded setters log a body they cannot read and answer false.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

// A forward declaration is enough while only a reference is held; code that calls into the
// services needs the full definition.
class StationServices;

class UserSettingsController {
public:
    // Only the reference is kept, so the services must outlive the controller.
    explicit UserSettingsController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/user-settings";
    // Static, so the routes can be declared without a controller instance. Handlers declared
    // further down can be named here because member function bodies are compiled with the whole
    // class in view.
    static void DeclareRoutes(ControllerRoute<UserSettingsController>& routes) {
        using C = UserSettingsController;
        routes.CustomMethod("general", "GET", &C::GetGeneralSettings);
        // The same path is registered here and in the next entry, and the verb selects setter or
        // getter; a rename must change both strings.
        routes.CustomMethod("general-open-healthcare-apps-default-browser", "POST",
                            &C::SetOpenVuradicareAppsDefaultBrowser);
        routes.CustomMethod("general-open-healthcare-apps-default-browser", "GET",
                            &C::GetOpenVuradicareAppsDefaultBrowser);
        routes.CustomMethod("general-application-theme-variant", "POST",
                            &C::SetApplicationThemeVariant);
        routes.CustomMethod("general-application-theme-variant", "GET",
                            &C::GetApplicationThemeVariant);
        routes.CustomMethod("general-auto-logout-time", "POST", &C::SetAutoLogoutTime);
        routes.CustomMethod("general-auto-logout-time", "GET", &C::GetAutoLogoutTime);
        routes.CustomMethod("general-reverse-head-tilt", "POST", &C::SetReverseHeadTilt);
        routes.CustomMethod("general-reverse-head-tilt", "GET", &C::GetReverseHeadTilt);
        routes.CustomMethod("general-joy-stick-experience", "POST", &C::SetJoystickExperience);
        routes.CustomMethod("general-joy-stick-experience", "GET", &C::GetJoystickExperience);
        // Only a read is declared for this path; the POST above belongs to the path without
        // "custom".
        routes.CustomMethod("general-custom-joy-stick-experience", "GET",
                            &C::GetCustomJoystickExperience);
        routes.CustomMethod("general-endpoint-set-default-view", "POST",
                            &C::SetEndpointDefaultView);
        // The one Get handler registered under POST, so a client must post even to read the view.
        routes.CustomMethod("general-endpoint-get-default-view", "POST",
                            &C::GetEndpointDefaultView);
        routes.CustomMethod("general-endpoint-get-setting-toggle", "GET",
                            &C::GetEndpointSettingToggle);
        // Here the direction is part of the path, so reading and writing differ in both path and
        // verb.
        routes.CustomMethod("general-get-smart-notes-enabled", "GET", &C::GetSmartNotesEnabled);
        routes.CustomMethod("general-set-smart-notes-enabled", "POST", &C::SetSmartNotesEnabled);
        routes.CustomMethod("general-proxy-server-settings-enabled", "GET",
                            &C::GetProxyServerSettingsEnabled);
        // The audio-video POST paths below have no GET on the same path.
        routes.CustomMethod("audio-video", "GET", &C::GetAudioVideoSettings);
        routes.CustomMethod("audio-video-enabled-advanced-controls", "POST",
                            &C::SetAdvancedControlsEnabled);
        routes.CustomMethod("audio-video-save-session-preferences", "POST",
                            &C::SetUserSessionPreferences);
        routes.CustomMethod("audio-video-save-media-encrypted", "POST", &C::SetSaveMediaEncrypted);
        routes.CustomMethod("audio-video-save-media-automatically", "POST",
                            &C::SetSaveMediaAutomatically);
        routes.CustomMethod("audio-video-save-media-path", "POST", &C::SetSaveMediaPath);
        routes.CustomMethod("audio-video-get-is-save-media-path-valid", "GET",
                            &C::GetIsSaveMediaPathValid);
        // The path says less than the handler's name, which narrows the switch to AGC; this entry
        // is what ties the two together.
        routes.CustomMethod("audio-video-web-rtc-enable", "POST", &C::SetWebRtcAgcEnable);
        // These two paths carry neither the "general" nor the "audio-video" prefix.
        routes.CustomMethod("get-session-survey-enabled", "GET", &C::GetIsSessionSurveyEnabled);
        routes.CustomMethod("set-session-survey-enabled", "POST", &C::SetIsSessionSurveyEnabled);
    }

    // Setters can be const as well: constness covers the reference member, not the services object
    // behind it.
    Response GetGeneralSettings(const Request& request) const;
    Response GetOpenVuradicareAppsDefaultBrowser(const Request& request) const;
    Response SetOpenVuradicareAppsDefaultBrowser(const Request& request) const;
    Response GetApplicationThemeVariant(const Request& request) const;
    Response SetApplicationThemeVariant(const Request& request) const;
    Response GetAutoLogoutTime(const Request& request) const;
    Response SetAutoLogoutTime(const Request& request) const;
    Response GetReverseHeadTilt(const Request& request) const;
    Response SetReverseHeadTilt(const Request& request) const;
    Response GetJoystickExperience(const Request& request) const;
    Response SetJoystickExperience(const Request& request) const;
    Response GetCustomJoystickExperience(const Request& request) const;
    Response GetEndpointDefaultView(const Request& request) const;
    Response SetEndpointDefaultView(const Request& request) const;
    Response GetEndpointSettingToggle(const Request& request) const;
    Response GetSmartNotesEnabled(const Request& request) const;
    Response SetSmartNotesEnabled(const Request& request) const;
    Response GetProxyServerSettingsEnabled(const Request& request) const;
    Response GetAudioVideoSettings(const Request& request) const;
    Response SetAdvancedControlsEnabled(const Request& request) const;
    Response SetUserSessionPreferences(const Request& request) const;
    Response SetSaveMediaEncrypted(const Request& request) const;
    Response SetSaveMediaAutomatically(const Request& request) const;
    Response SetSaveMediaPath(const Request& request) const;
    Response GetIsSaveMediaPathValid(const Request& request) const;
    Response SetWebRtcAgcEnable(const Request& request) const;
    Response GetIsSessionSurveyEnabled(const Request& request) const;
    Response SetIsSessionSurveyEnabled(const Request& request) const;

private:
    // A reference member rules out assignment; a copied controller would refer to the same
    // services.
    StationServices& m_services;
};
