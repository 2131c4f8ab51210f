/*
 * Decides which capture devices may be used and moves the system default off one that may not. The
 * excluded fragments are process-wide state behind a mutex, while the endpoints themselves are
 * asked of media_devices on each call, so nothing about them is cached here.
 */
#include "Farrowby/AudioUtil.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "Anvelle/Logger.h"
#include "os/Text.h"
#include "win32/MediaDevices.h"

namespace {
struct DeviceState {
    std::mutex mutex;
    std::vector<std::string> excluded{"monitor of", "virtual", "loopback"};  // lower case
};
DeviceState& State() {
    static DeviceState state;
    return state;
}
// The caller holds state.mutex. The name is lowered and searched for each fragment: "Monitor of
// Speakers" contains "monitor of" and is excluded.
bool Excluded(const DeviceState& state, const std::string& name) {
    const std::string lower = os::ToLower(name);
    return std::any_of(state.excluded.begin(), state.excluded.end(),
                       [&](const std::string& f) { return lower.find(f) != std::string::npos; });
}
}  // namespace

bool AudioUtil::IsDeviceInExcludedList(const std::string& name) {
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    return Excluded(state, name);
}

bool AudioUtil::CheckAndCorrectDefaultAudioCaptureDevice() {
    using media_devices::AudioEndpoint;
    using media_devices::Flow;
    const std::vector<AudioEndpoint> endpoints = media_devices::ActiveEndpoints(Flow::Capture);
    const std::string current = media_devices::DefaultEndpointId(Flow::Capture);
    // Locks the fragment list anew for each endpoint, so the caller must not hold the state mutex.
    auto usable = [](const AudioEndpoint& e) {
        return e.readable && !IsDeviceInExcludedList(e.friendlyName);
    };
    // A usable default is left alone, even when other usable endpoints come before it.
    for (const AudioEndpoint& e : endpoints)
        if (e.id == current && usable(e)) return true;
    for (const AudioEndpoint& e : endpoints) {
        if (!usable(e)) continue;
        if (media_devices::SetDefaultEndpoint(e.id)) {
            QX_LOG("Default capture device changed to %s", e.friendlyName.c_str());
            return true;
        }
        break;  // the system keeps its default: no other endpoint will do better
    }
    QX_LOG("%s", "ERROR: no usable audio capture device");
    return false;
}

void AudioUtil::SetExcludedFragments(std::vector<std::string> fragments) {
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    // Excluded compares against lowered names, so a fragment kept with capitals would never match.
    for (auto& f : fragments) f = os::ToLower(f);
    state.excluded = std::move(fragments);
}

void AudioUtil::SetCaptureDevices(std::vector<std::string> names, int defaultIndex) {
    media_devices::Script script;
    // Ids come from the position: the second name gets "{capture-1}", which keeps devices with
    // equal names apart.
    for (size_t i = 0; i < names.size(); ++i)
        script.capture.push_back({"{capture-" + std::to_string(i) + "}", names[i], true});
    // An index outside the list, such as -1, leaves the script without a chosen default.
    if (defaultIndex >= 0 && defaultIndex < static_cast<int>(names.size()))
        script.defaultCapture = script.capture[defaultIndex].id;
    media_devices::SetScript(std::move(script));
}

// Gives the position among the active endpoints, or -1 when the default is not one of them.
int AudioUtil::GetDefaultCaptureDevice() {
    const auto endpoints = media_devices::ActiveEndpoints(media_devices::Flow::Capture);
    const std::string current = media_devices::DefaultEndpointId(media_devices::Flow::Capture);
    for (size_t i = 0; i < endpoints.size(); ++i)
        if (endpoints[i].id == current) return static_cast<int>(i);
    return -1;
}
