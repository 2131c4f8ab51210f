// The session side of the simulated media engine: the start with its parameter records, the
// remote camera's abilities, hardware mutes and the packet clock the heartbeat reads.

#include "Farrowby/Farrowby.h"
#include "win32/Clock.h"

#include <string>

namespace {
std::string Flag(bool v) {
    return v ? "true" : "false";
}
// Uppercase hex without padding: 10 becomes "0xA". The longest 32-bit value, "0xFFFFFFFF", takes
// 11 bytes with its terminator and fits the buffer.
std::string Mask(unsigned v) {
    char text[16];
    snprintf(text, sizeof text, "0x%X", v);
    return text;
}
// The order is left, top, right, bottom, so the last two numbers are edges, not width and height.
std::string Rect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}
// Guards the index into m_remoteCameras; the methods below test it before they touch the array.
bool ValidCamera(int camera) {
    return camera == 0 || camera == 1;
}
}  // namespace

// sessionLess is set whatever flag says, the pointer argument is ignored, and the other fields
// keep their defaults.
FarrowbyInit::CommonInitParams FarrowbyInit::CommonInitParams::CreateSessionLessConnectionResult(
    bool flag, const void*) {
    CommonInitParams params;
    params.flag = flag;
    params.sessionLess = true;
    return params;
}

// The attempt is recorded and its parameters are kept before the outcome is decided, so a refused
// start can be inspected as well. A refusal leaves m_initialized as it was.
bool Farrowby::Initialize(const FarrowbyInit::CommonInitParams& common,
                          const FarrowbyInit::HelmsteadInitParams& station) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{
        "Initialize",
        {common.displayName, Flag(common.sessionLess), station.lastSelectedRobot,
         Flag(station.flag1), Flag(station.flag2), Flag(station.flag3), Mask(station.firstMask),
         Mask(station.secondMask), Rect(station.firstVideoRect), Rect(station.secondVideoRect)}});
    m_lastCommon = common;
    m_lastStation = station;
    if (!m_initializeSucceeds) return false;
    m_initialized = true;
    return true;
}

// The configuration is ignored; only the fact of the call is recorded.
void Farrowby::PreAllocateStreamingResources(const QxRobotConfig&) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"PreAllocateStreamingResources", {}});
}

bool Farrowby::IsRemoteCameraPTZ(int camera) const {
    std::lock_guard lock(m_mutex);
    // The index check must come first, as the short circuit keeps an invalid camera from reading
    // outside the array.
    return ValidCamera(camera) && m_remoteCameras[camera].ptz;
}

bool Farrowby::GetMainVideoDisplayedAny() const {
    std::lock_guard lock(m_mutex);
    return m_mainVideoDisplayed;
}

void Farrowby::SimulateMainVideoDisplayed(bool displayed) {
    std::lock_guard lock(m_mutex);
    m_mainVideoDisplayed = displayed;
}

bool Farrowby::IsRemoteCameraPTZWithMemorySupport(int camera) const {
    std::lock_guard lock(m_mutex);
    return ValidCamera(camera) && m_remoteCameras[camera].ptzWithMemory;
}

// The first argument plays no part in the result. An unknown camera reports a zoom of 0.
double Farrowby::GetCameraZoom(int, int camera) const {
    std::lock_guard lock(m_mutex);
    return ValidCamera(camera) ? m_remoteCameras[camera].zoom : 0;
}

// The argument is ignored; the answer is what SimulateZoomScrollAllowed last set.
bool Farrowby::AllowZoomScroll(bool) const {
    std::lock_guard lock(m_mutex);
    return m_zoomScrollAllowed;
}

void Farrowby::ToggleHardwareAudioMute() {
    std::lock_guard lock(m_mutex);
    m_hardwareAudioMute = !m_hardwareAudioMute;
    // The record carries the state after the toggle, so a toggle from unmuted is logged as "true".
    m_calls.push_back(FarrowbyCall{"ToggleHardwareAudioMute", {Flag(m_hardwareAudioMute)}});
}

void Farrowby::ToggleHardwareVideoMute() {
    std::lock_guard lock(m_mutex);
    m_hardwareVideoMute = !m_hardwareVideoMute;
    m_calls.push_back(FarrowbyCall{"ToggleHardwareVideoMute", {Flag(m_hardwareVideoMute)}});
}

bool Farrowby::GetHardwareAudioMute() const {
    std::lock_guard lock(m_mutex);
    return m_hardwareAudioMute;
}

bool Farrowby::GetHardwareVideoMute() const {
    std::lock_guard lock(m_mutex);
    return m_hardwareVideoMute;
}

bool Farrowby::SupportsEkoSetGain() const {
    std::lock_guard lock(m_mutex);
    return m_ekoSetGainSupported;
}

HWND Farrowby::GetRemoteViewWindowHandle() const {
    std::lock_guard lock(m_mutex);
    return m_remoteViewWindow;
}

// Returns a copy made under the lock, so a later Initialize on another thread cannot change what
// the caller holds.
FarrowbyInit::CommonInitParams Farrowby::LastCommonInit() const {
    std::lock_guard lock(m_mutex);
    return m_lastCommon;
}

FarrowbyInit::HelmsteadInitParams Farrowby::LastStationInit() const {
    std::lock_guard lock(m_mutex);
    return m_lastStation;
}

// The chosen result holds for every later Initialize until it is set again; it does not undo a
// start that already succeeded.
void Farrowby::SimulateInitializeResult(bool succeeds) {
    std::lock_guard lock(m_mutex);
    m_initializeSucceeds = succeeds;
}

// Replaces all three abilities of the camera at once, so a caller has to pass the ones it wants to
// keep. An index other than 0 or 1 is ignored.
void Farrowby::SimulateRemoteCamera(int camera, bool ptz, bool ptzWithMemory, double zoom) {
    std::lock_guard lock(m_mutex);
    if (!ValidCamera(camera)) return;
    m_remoteCameras[camera] = RemoteCamera{ptz, ptzWithMemory, zoom};
}

void Farrowby::SimulateZoomScrollAllowed(bool allowed) {
    std::lock_guard lock(m_mutex);
    m_zoomScrollAllowed = allowed;
}

void Farrowby::SimulateEkoSetGainSupported(bool supported) {
    std::lock_guard lock(m_mutex);
    m_ekoSetGainSupported = supported;
}

void Farrowby::SimulateRemoteViewWindow(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    m_remoteViewWindow = hwnd;
}

void Farrowby::SimulateLastPacketAgeMs(std::uint64_t ageMs) {
    std::lock_guard lock(m_mutex);
    // Backdates the last packet: at tick 100000 an age of 5000 stores 95000, and
    // GetTimeSinceLastAudioVideoPacketReceived then counts up from 5000. The signed arithmetic
    // matters, because an age beyond the system's uptime gives a negative value, which that method
    // reads as no packet yet.
    m_lastPacketMs = static_cast<std::int64_t>(GetTickCount64()) - static_cast<std::int64_t>(ageMs);
}
