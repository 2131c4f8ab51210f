/*
 * Keeps lists of the station's audio endpoints and cameras and resolves a wanted name to one of
 * their entries. Audio lists are enumerated again on each get or select; cameras are enumerated
 * only while the media engine is not running, and otherwise the list is the one built by the add,
 * remove and clear notices. A matched position then becomes a new system default for audio, or a
 * message and a stored preference for a camera. The mutex is recursive because public methods call
 * one another while holding it.
 */
#include "apps/Wardmere/Session/AudioVideoSetup.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Farrowby/AudioUtil.h"
#include "Jandrel/Jandrel.h"
#include "os/Text.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/MediaDevices.h"

namespace {

constexpr int kSelectCameraMessage = 11;  // to the video program: the camera index to use
constexpr size_t kMaxCameraNameBytes = 200;
constexpr const char* kUpdateDevicesEvent = "/local_devices/update_devices";

// The one match rule: an exact name wins; otherwise the old rule (the device's name is empty
// or occurs inside the wanted name), where `lastWins` picks the last such device or the first.
template <typename Names>
int MatchIndex(const Names& names, const std::string& wanted, bool lastWins,
               bool ignoreCase = false) {
    auto norm = [ignoreCase](const std::string& s) { return ignoreCase ? os::ToLower(s) : s; };
    const std::string target = norm(wanted);
    int i = 0, loose = -1;
    for (const std::string& name : names) {
        const std::string n = norm(name);
        // An exact match returns at once, even if a loose one was noted before. With "Mic" and
        // "Mic 2" listed and "Mic 2" wanted, "Mic" is noted as 0 and then 1 is returned. Empty
        // names are kept out, so they can match only loosely.
        if (n == target && !n.empty()) return i;
        // With "Mic" and "Mic 2" listed and "Mic 2 USB" wanted, both names occur in it: lastWins
        // ends with 1, while without it the first hit, 0, stays.
        if ((n.empty() || target.find(n) != std::string::npos) && (lastWins || loose < 0))
            loose = i;
        ++i;
    }
    return loose;
}

// The names come out in the map's key order, so a position in this vector is also the position of
// the entry in the map. SetDefaultAudioDevice relies on that to get back to the endpoint id.
std::vector<std::string> Values(const AudioVideoSetup::EndpointMap& map) {
    std::vector<std::string> names;
    for (const auto& [id, name] : map) names.push_back(name);
    return names;
}

bool IsVirtualCamera(const std::string& name) {
    const std::string lower = os::ToLower(name);
    // The text searched for is 11 characters long, so the size test turns away only names that
    // could not contain it.
    return lower.size() > 10 && lower.find("qxh virtual") != std::string::npos;
}

void SelectCamera(int index) {
    // Only the low 16 bits are sent: 2 stays 2, and 0x10001 arrives as 1.
    Jandrel::PostMessage(kSelectCameraMessage, static_cast<LPARAM>(index & 0xFFFF));
}

}  // namespace

AudioVideoSetup::AudioVideoSetup(Links links) : m_links(std::move(links)) {}

std::string AudioVideoSetup::ReadPreferredCameraName() {
    std::string name;
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                                     "PreferredWDMDeviceName", &name, std::string(), 1024);
    return name;
}

bool AudioVideoSetup::WritePreferredCameraName(const std::string& name) {
    return IniUtils::WriteValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                                             "PreferredWDMDeviceName", name);
}

// Rebuilds one list and its default index together, so the two belong to the same enumeration. The
// caller must hold the lock.
bool AudioVideoSetup::RefreshAudio(bool capture) {
    using media_devices::Flow;
    const Flow flow = capture ? Flow::Capture : Flow::Render;
    // Done before the default id is read, so a default corrected by this call is the one looked up
    // below.
    if (capture) AudioUtil::CheckAndCorrectDefaultAudioCaptureDevice();
    const std::string defaultId = media_devices::DefaultEndpointId(flow);
    EndpointMap& list = capture ? m_capture : m_render;
    list.clear();
    // Unreadable and excluded endpoints are left out. If the default is one of them, its index
    // becomes -1 although the list may be filled and the result true.
    for (const media_devices::AudioEndpoint& endpoint : media_devices::ActiveEndpoints(flow))
        if (endpoint.readable && !AudioUtil::IsDeviceInExcludedList(endpoint.friendlyName))
            list[endpoint.id] = endpoint.friendlyName;
    // The page marks the entry at this position of the map it gets, so it is counted there.
    int index = -1;
    if (auto found = list.find(defaultId); found != list.end())
        index = static_cast<int>(std::distance(list.begin(), found));
    (capture ? m_defaultCaptureIndex : m_defaultRenderIndex) = index;
    return !list.empty();
}

bool AudioVideoSetup::RefreshAudioCaptureDevices() {
    std::lock_guard lock(m_mutex);
    return RefreshAudio(true);
}

bool AudioVideoSetup::RefreshAudioRenderDevices() {
    std::lock_guard lock(m_mutex);
    return RefreshAudio(false);
}

// Works on the list as it stands, without enumerating. When no name matches exactly, the last
// loose match in endpoint id order wins.
bool AudioVideoSetup::SetDefaultAudioDevice(const EndpointMap& list, const std::string& name) {
    const int index = MatchIndex(Values(list), name, true);
    if (index < 0) return false;
    return SetDefaultAudioEndpoint(std::next(list.begin(), index)->first);
}

bool AudioVideoSetup::SetDefaultAudioCaptureDevice(const std::string& name) {
    std::lock_guard lock(m_mutex);
    // Uses the list of the last refresh; before the first one it is empty and the result is false.
    // SelectAudioCaptureDevice is the variant that enumerates first.
    return SetDefaultAudioDevice(m_capture, name);
}

bool AudioVideoSetup::SetDefaultAudioRenderDevice(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return SetDefaultAudioDevice(m_render, name);
}

bool AudioVideoSetup::SetDefaultAudioEndpoint(const std::string& endpointId) {
    // No lock is needed, as no guarded member is touched. The id goes to the system without a
    // check that it is in one of the lists.
    const bool changed = media_devices::SetDefaultEndpoint(endpointId);
    if (!changed) QX_LOG("The default audio endpoint did not change to %s.", endpointId.c_str());
    return changed;
}

void AudioVideoSetup::GetAudioCaptureDevices(EndpointMap& devices) {
    std::lock_guard lock(m_mutex);
    RefreshAudio(true);
    devices = m_capture;
}

bool AudioVideoSetup::SelectAudioCaptureDevice(const std::string& name) {
    std::lock_guard lock(m_mutex);
    // An empty list after the refresh ends the expression with false before any name is compared.
    return RefreshAudio(true) && SetDefaultAudioDevice(m_capture, name);
}

int AudioVideoSetup::GetDefaultAudioCaptureIndex() {
    std::lock_guard lock(m_mutex);
    // Reads the stored position without enumerating: 0 until the first refresh, and -1 after one
    // whose list lacks the default endpoint.
    return m_defaultCaptureIndex;
}

void AudioVideoSetup::GetAudioRenderDevices(EndpointMap& devices) {
    std::lock_guard lock(m_mutex);
    RefreshAudio(false);
    devices = m_render;
}

bool AudioVideoSetup::SelectAudioRenderDevice(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return RefreshAudio(false) && SetDefaultAudioDevice(m_render, name);
}

int AudioVideoSetup::GetDefaultAudioRenderIndex() {
    std::lock_guard lock(m_mutex);
    return m_defaultRenderIndex;
}

bool AudioVideoSetup::RefreshVideoCaptureDevices() {
    std::lock_guard lock(m_mutex);
    const std::string preferred = ReadPreferredCameraName();
    m_selectedCameraIndex = -1;
    bool listed = false;
    if (!m_links.engineInitialized()) {
        m_cameras.clear();
        for (std::string name : media_devices::VideoInputDevices()) {
            // Set before the filter, so the result is true even when only virtual cameras were
            // found and the list stays empty.
            listed = true;
            // A 250-byte name is kept as its first 200 bytes, and that shortened form is what gets
            // matched and stored as the preference.
            if (name.size() > kMaxCameraNameBytes) name.resize(kMaxCameraNameBytes);
            if (!IsVirtualCamera(name)) m_cameras.push_back(name);
        }
        m_selectedCameraIndex = MatchIndex(m_cameras, preferred, true);
    } else {
        // While the engine runs, the list is left as the notices made it and the result stays
        // false. Case is ignored here, so a stored "HD Cam" finds "hd cam".
        m_selectedCameraIndex = MatchIndex(m_cameras, preferred, true, true);
    }
    // A preference that matches nothing is replaced by the first camera, so even a plain refresh
    // can write the INI. With no cameras the index stays -1 and the stored name is kept.
    if (m_selectedCameraIndex < 0 && !m_cameras.empty()) {
        m_selectedCameraIndex = 0;
        WritePreferredCameraName(m_cameras.front());
    }
    return listed;
}

void AudioVideoSetup::RaiseUpdate(bool added) {
    m_links.raiseEvent(kUpdateDevicesEvent, added);
}

void AudioVideoSetup::AddVideoDevice(int index, const std::string& name) {
    {
        std::lock_guard lock(m_mutex);
        // The index comes from the video program: one beyond the list appends.
        const int at = std::clamp(index, 0, static_cast<int>(m_cameras.size()));
        // With three cameras, index 7 becomes 3 and appends, while -1 becomes 0 and inserts at the
        // front.
        m_cameras.insert(m_cameras.begin() + at, name);
    }
    // Raised after the block above has released its lock, so the list is already changed when the
    // event goes out.
    RaiseUpdate(true);
}

void AudioVideoSetup::RemoveVideoDevice(int index, const std::string& name) {
    {
        std::lock_guard lock(m_mutex);
        const std::string lower = os::ToLower(name);
        // The name alone decides which entry goes, ignoring case, and of several equal names only
        // the first is erased. An unknown name returns without an event.
        auto found = std::find_if(m_cameras.begin(), m_cameras.end(),
                                  [&](const std::string& c) { return os::ToLower(c) == lower; });
        if (found == m_cameras.end()) return;
        m_cameras.erase(found);
        if (!m_cameras.empty()) {
            // The video program numbers its own cameras: its index goes back as it came, even
            // where it lies beyond this station's list.
            SelectCamera(index);
            WritePreferredCameraName(m_cameras.front());
        }
    }
    RaiseUpdate(false);
}

void AudioVideoSetup::ClearVideoDevices() {
    std::lock_guard lock(m_mutex);
    // Empties only the list: no page event is raised, and the selected index keeps its value until
    // the next refresh.
    m_cameras.clear();
}

void AudioVideoSetup::GetVideoCaptureDevices(std::vector<std::string>& devices) {
    std::lock_guard lock(m_mutex);
    RefreshVideoCaptureDevices();
    devices = m_cameras;
}

bool AudioVideoSetup::SelectVideoCaptureDevice(const std::string& name) {
    std::lock_guard lock(m_mutex);
    RefreshVideoCaptureDevices();
    const int index = MatchIndex(m_cameras, name, false);
    // An empty camera name matches any wanted name loosely, so it is turned away here before it
    // could be selected and stored.
    if (index < 0 || m_cameras[index].empty()) return false;
    SelectCamera(index);
    // The result reports the INI write only; whether the video program acted on the message is not
    // known here.
    return WritePreferredCameraName(m_cameras[index]);
}

int AudioVideoSetup::GetSelectedVideoCaptureIndex() {
    std::lock_guard lock(m_mutex);
    return m_selectedCameraIndex;
}

std::string AudioVideoSetup::ResolvePreferredCameraName() {
    // GetVideoCaptureDevices takes the same lock again, which the recursive mutex allows. Holding
    // it here keeps the read, the refresh and the write one step for other threads.
    std::lock_guard lock(m_mutex);
    std::string preferred = ReadPreferredCameraName();
    QX_LOG("PreferredWDMDeviceName name is \"%s\".", preferred.c_str());
    std::vector<std::string> cameras;
    GetVideoCaptureDevices(cameras);
    // The refresh may already have replaced the stored name, while the local copy still holds the
    // old one, so the match is repeated for that copy. With no cameras the old name is returned
    // and nothing is written here.
    if (!cameras.empty() && MatchIndex(cameras, preferred, true) < 0) {
        preferred = cameras.front();
        WritePreferredCameraName(preferred);
    }
    return preferred;
}
