#include "Farrowby/AudioUtil.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "Anvelle/Logger.h"
#include "os/Text.h"

namespace {
struct DeviceState {
    std::mutex mutex;
    std::vector<std::string> excluded{"monitor of", "virtual", "loopback"};  // lower case
    std::vector<std::string> captureDevices;
    int defaultCapture = -1;
};
DeviceState& State() {
    static DeviceState state;
    return state;
}
std::string Lower(const std::string& s) {
    return os::ToLower(s);
}
bool Excluded(const DeviceState& state, const std::string& name) {
    const std::string lower = Lower(name);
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
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    const auto& devices = state.captureDevices;
    const int current = state.defaultCapture;
    if (current >= 0 && current < static_cast<int>(devices.size()) &&
        !Excluded(state, devices[current]))
        return true;
    for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
        if (!Excluded(state, devices[i])) {
            QX_LOG("Default capture device changed to %s", devices[i].c_str());
            state.defaultCapture = i;
            return true;
        }
    }
    QX_LOG("%s", "ERROR: no usable audio capture device");
    return false;
}

void AudioUtil::SetExcludedFragments(std::vector<std::string> fragments) {
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    for (auto& f : fragments) f = Lower(f);
    state.excluded = std::move(fragments);
}

void AudioUtil::SetCaptureDevices(std::vector<std::string> names, int defaultIndex) {
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    state.captureDevices = std::move(names);
    state.defaultCapture = defaultIndex;
}

int AudioUtil::GetDefaultCaptureDevice() {
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.defaultCapture;
}
