#pragma once
// "app/local_av": the station's cameras, microphones and speakers as the page lists them
// ({"devices": [{"name", "id" (position), "selected"}]}, or a null "devices" for an empty
// list), the preferred camera, and selecting a device by name.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class AudioVideoSettingsController {
public:
    explicit AudioVideoSettingsController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/local_av";
    static void DeclareRoutes(ControllerRoute<AudioVideoSettingsController>& routes) {
        using C = AudioVideoSettingsController;
        routes.CustomMethod("set_camera", "POST", &C::SetCurrentCameraDevice);
        routes.CustomMethod("get_cameras", "GET", &C::GetCameraDeviceList);
        routes.CustomMethod("get_preferred_camera", "GET", &C::GetPreferredCameraName);
        routes.CustomMethod("set_mic", "POST", &C::SetCurrentMicDevice);
        routes.CustomMethod("get_mics", "GET", &C::GetMicDeviceList);
        routes.CustomMethod("set_speaker", "POST", &C::SetCurrentSpeakerDevice);
        routes.CustomMethod("get_speakers", "GET", &C::GetSpeakerDeviceList);
    }
    Response GetCameraDeviceList(const Request& request) const;
    Response GetMicDeviceList(const Request& request) const;
    Response GetSpeakerDeviceList(const Request& request) const;
    Response GetPreferredCameraName(const Request& request) const;  // a bare JSON text
    // Body {"name", "id"} (both read as text); the JSON boolean result of the selection.
    Response SetCurrentCameraDevice(const Request& request) const;
    Response SetCurrentMicDevice(const Request& request) const;
    Response SetCurrentSpeakerDevice(const Request& request) const;

private:
    StationServices& m_services;
};
