/*
 * Lists the station's cameras, microphones and speakers for the page and selects one of them by
 * name. Each request fetches the AudioVideoSetup anew and holds it by shared_ptr until the handler
 * returns. The list handlers gather names and a selected position and leave the JSON to
 * DeviceList; the three setters differ just in the member function and log text they give to
 * SetDevice.
 */
#include "apps/Wardmere/Controllers/AudioVideoSettingsController.h"

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"

namespace {

// "devices": one entry per name with its position; null for an empty list.
Response DeviceList(const std::vector<std::string>& names, int selected) {
    // Starts as null and turns into an array at the first append, which is how an empty list ends
    // up as null rather than [].
    Json::Value devices(Json::nullValue);
    for (size_t i = 0; i < names.size(); ++i) {
        Json::Value entry(Json::objectValue);
        entry["name"] = names[i];
        entry["id"] = static_cast<int>(i);
        // selected is a position in names, so a value outside the list, such as -1, marks no
        // entry. With names "A", "B" and selected 1, "B" gets id 1 and is the selected one.
        entry["selected"] = static_cast<int>(i) == selected;
        devices.append(entry);
    }
    Json::Value reply(Json::objectValue);
    reply["devices"] = devices;
    return Response::FromJson(reply);
}

// Drops the endpoint ids and keeps the map's iteration order. DeviceList turns that order into
// positions, so the default index passed along with these names has to count the same way.
std::vector<std::string> Names(const AudioVideoSetup::EndpointMap& map) {
    std::vector<std::string> names;
    for (const auto& [id, name] : map) names.push_back(name);
    return names;
}

using Select = bool (AudioVideoSetup::*)(const std::string&);

Response SetDevice(StationServices& services, const Request& request, Select select,
                   const char* failure) {
    bool result = false;
    try {
        const Json::Value body = request.GetJsonBody();
        const std::string name = JsonReads::Member(body, "name").asString();
        JsonReads::Member(body, "id").asString();  // an unreadable id fails the request too
        // Without a setup the selection is skipped and the answer is false with no log line; the
        // failure text is logged for exceptions alone.
        if (std::shared_ptr<AudioVideoSetup> setup = services.GetAudioVideoSetup())
            result = ((*setup).*select)(name);
    } catch (...) {
        QX_LOG("%s", failure);
        result = false;
    }
    return Response::FromJson(Json::Value(result));
}

}  // namespace

Response AudioVideoSettingsController::GetCameraDeviceList(const Request&) const {
    std::shared_ptr<AudioVideoSetup> setup = m_services.GetAudioVideoSetup();
    if (!setup) {
        QX_LOG("%s", "Failed to get camera list. Configuration error.");
        // A bare null, unlike the {"devices": null} that DeviceList gives when a setup exists but
        // has no cameras.
        return Response::FromJson(Json::Value());
    }
    std::vector<std::string> cameras;
    setup->GetVideoCaptureDevices(cameras);
    return DeviceList(cameras, setup->GetSelectedVideoCaptureIndex());
}

Response AudioVideoSettingsController::GetMicDeviceList(const Request&) const {
    std::shared_ptr<AudioVideoSetup> setup = m_services.GetAudioVideoSetup();
    if (!setup) {
        QX_LOG("%s", "Failed to get mic list. Configuration error.");
        return Response::FromJson(Json::Value());
    }
    AudioVideoSetup::EndpointMap mics;
    setup->GetAudioCaptureDevices(mics);
    return DeviceList(Names(mics), setup->GetDefaultAudioCaptureIndex());
}

Response AudioVideoSettingsController::GetSpeakerDeviceList(const Request&) const {
    std::shared_ptr<AudioVideoSetup> setup = m_services.GetAudioVideoSetup();
    if (!setup) {
        QX_LOG("%s", "Failed to get speaker list. Configuration error.");
        return Response::FromJson(Json::Value());
    }
    AudioVideoSetup::EndpointMap speakers;
    setup->GetAudioRenderDevices(speakers);
    return DeviceList(Names(speakers), setup->GetDefaultAudioRenderIndex());
}

Response AudioVideoSettingsController::GetPreferredCameraName(const Request&) const {
    std::string preferred;
    if (std::shared_ptr<AudioVideoSetup> setup = m_services.GetAudioVideoSetup()) {
        // This route answers with text in both cases: the setup resolves the name if there is one,
        // otherwise the static read supplies the preferred name unresolved.
        preferred = setup->ResolvePreferredCameraName();
    } else {
        preferred = AudioVideoSetup::ReadPreferredCameraName();
        QX_LOG("PreferredWDMDeviceName name is \"%s\".", preferred.c_str());
    }
    return Response::FromJson(Json::Value(preferred));
}

Response AudioVideoSettingsController::SetCurrentCameraDevice(const Request& request) const {
    return SetDevice(m_services, request, &AudioVideoSetup::SelectVideoCaptureDevice,
                     "Failed to parse data for SetCurrentCameraDevice.");
}

Response AudioVideoSettingsController::SetCurrentMicDevice(const Request& request) const {
    return SetDevice(m_services, request, &AudioVideoSetup::SelectAudioCaptureDevice,
                     "Failed to parse data for SetCurrentMicDevice.");
}

Response AudioVideoSettingsController::SetCurrentSpeakerDevice(const Request& request) const {
    return SetDevice(m_services, request, &AudioVideoSetup::SelectAudioRenderDevice,
                     "Failed to parse data for SetCurrentSpeakerDevice.");
}
