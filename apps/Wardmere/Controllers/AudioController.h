#pragma once
// "app/audio": the application's speaker volume and the operating system's microphone mute.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class AudioController {
public:
    explicit AudioController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/audio";
    static void DeclareRoutes(ControllerRoute<AudioController>& routes) {
        routes.CustomMethod("get_speaker_volume", "GET", &AudioController::GetSpeakerVolume);
        routes.CustomMethod("set_os_mic_mute", "PUT", &AudioController::SetOsMicMute);
    }
    Response GetSpeakerVolume(const Request& request) const;  // {"speakerVolume"}: percent
    Response SetOsMicMute(const Request& request) const;      // body {"mute"}: {"success"}

private:
    StationServices& m_services;
};
