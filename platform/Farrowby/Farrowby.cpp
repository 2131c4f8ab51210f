/*
 * Models the media engine as state behind one mutex plus a record of the calls made to it. Setters
 * with a readable effect update a field next to the record, while the others leave just the
 * record. The media viewer is a sorted file list with a current index, where -1 means nothing is
 * shown, and loading, stepping and dismissing keep that index within the list. The Simulate
 * methods set what the engine would otherwise report. Methods whose names end in Locked expect the
 * caller to hold the mutex.
 */
#include "Farrowby/Farrowby.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Brisolt/QxPaths.h"

#include "Anvelle/Logger.h"
#include "Farrowby/FarrowbyCallRecord.h"
#include "os/Text.h"

namespace {

// Uses the steady clock, so a change of the system time cannot distort a measured duration. The
// value has meaning only as a difference from another one.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Farrowby::Farrowby() = default;

Farrowby::~Farrowby() {
    StopPlayer();
}

// --- life cycle -------------------------------------------------------------------------

bool Farrowby::IsInitialized() const {
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

bool Farrowby::HasPacketReceptionBegun() const {
    std::lock_guard lock(m_mutex);
    // Reception counts only while the engine is initialised, so a flag set beforehand stays hidden
    // until then.
    return m_initialized && m_packetReceptionBegun;
}

// Works in three stages: raise the shutting-down flag and stop the player, run the optional
// callback, then reset the session state. During the callback IsShuttingDown is true and
// IsInitialized still gives its earlier answer. The keepForReconnect argument is recorded and does
// not change what is reset.
void Farrowby::ShutDown(bool keepForReconnect) {
    m_shuttingDown = true;
    StopPlayer();
    std::function<void()> during;
    {
        std::lock_guard lock(m_mutex);
        Record("ShutDown", keepForReconnect);
        // Copied under the lock so that SimulateDuringShutDown can replace the original while the
        // copy runs.
        during = m_duringShutDown;
    }
    // Outside the lock: what runs meanwhile may ask the engine.
    if (during) during();
    {
        // Ends the session: both flags are cleared and queued audio is dropped, together with the
        // count of a partly filled frame, so that a later session does not start on old bytes.
        // Volumes, the media list and the mute setting are not reset here.
        std::lock_guard lock(m_mutex);
        m_initialized = false;
        m_packetReceptionBegun = false;
        m_audioQueue.clear();
        m_partialFrameBytes = 0;
    }
    // Lowered last, so the flag covers the whole reset and a caller that sees it fall after a
    // shutdown also finds the engine uninitialised.
    m_shuttingDown = false;
}

bool Farrowby::IsShuttingDown() const {
    return m_shuttingDown;
}

// The callback stays in place for later shutdowns until it is replaced; an empty function turns it
// off.
void Farrowby::SimulateDuringShutDown(std::function<void()> during) {
    std::lock_guard lock(m_mutex);
    m_duringShutDown = std::move(during);
}

void Farrowby::OneTimeFinalizeM5T() {
    std::lock_guard lock(m_mutex);
    Record("OneTimeFinalizeM5T");
}

// --- setters ----------------------------------------------------------------------------

void Farrowby::SetMicrophoneMute(bool mute) {
    FARROWBY_RECORD("SetMicrophoneMute", mute);
}
void Farrowby::SetMicrophoneGain(int gain) {
    FARROWBY_RECORD("SetMicrophoneGain", gain);
}

void Farrowby::SetLocalVideoMute(bool mute) {
    std::lock_guard lock(m_mutex);
    Record("SetLocalVideoMute", mute);
    m_localVideoMute = mute;
}

bool Farrowby::GetLocalVideoMute() const {
    std::lock_guard lock(m_mutex);
    return m_localVideoMute;
}

void Farrowby::SetHardwareVideoMute(bool mute) {
    FARROWBY_RECORD("SetHardwareVideoMute", mute);
}

void Farrowby::SetRemoteVolume(int volume) {
    std::lock_guard lock(m_mutex);
    // The record keeps the value asked for and the field keeps the clamped one: 150 is recorded as
    // 150 but read back as 100, and -5 reads back as 0.
    Record("SetRemoteVolume", volume);
    m_remoteVolume = std::clamp(volume, 0, 100);
}

int Farrowby::GetRemoteVolume() const {
    std::lock_guard lock(m_mutex);
    return m_remoteVolume;
}

void Farrowby::ResetRemoteVolume() {
    std::lock_guard lock(m_mutex);
    Record("ResetRemoteVolume");
    m_remoteVolume = m_defaultRemoteVolume;
}

void Farrowby::SetBinauralAudio(bool on) {
    FARROWBY_RECORD("SetBinauralAudio", on);
}
void Farrowby::SetSoundCapVuPowerDb(float db) {
    FARROWBY_RECORD("SetSoundCapVuPowerDb", db);
}
void Farrowby::EnablePictureInPicture(bool enable, bool swap) {
    FARROWBY_RECORD("EnablePictureInPicture", enable, swap);
}
void Farrowby::VideoWindowSizeOverride(const RECT& first, const RECT& second) {
    FARROWBY_RECORD("VideoWindowSizeOverride", first, second);
}
void Farrowby::GoLiveLocal() {
    FARROWBY_RECORD("GoLiveLocal");
}
void Farrowby::GoLiveRemote() {
    FARROWBY_RECORD("GoLiveRemote");
}
void Farrowby::DisplayedFirstFrame(bool secondary) {
    FARROWBY_RECORD("DisplayedFirstFrame", secondary);
}

bool Farrowby::SetApplicationSpeakerVolumePercentage(int percent) {
    std::lock_guard lock(m_mutex);
    // Recorded before the range check, so refused calls show up in the record too. Unlike
    // SetRemoteVolume, a value such as 101 is not clamped: the earlier percentage stays and the
    // caller gets false.
    Record("SetApplicationSpeakerVolumePercentage", percent);
    if (percent < 0 || percent > 100) {
        QX_LOG("ERROR: speaker volume %d out of range", percent);
        return false;
    }
    m_speakerVolumePercent = percent;
    return true;
}

int Farrowby::GetApplicationSpeakerVolumePercentage() const {
    std::lock_guard lock(m_mutex);
    return m_speakerVolumePercent;
}

// --- camera -----------------------------------------------------------------------------

int Farrowby::GetRemoteCameraIndex(bool secondary) const {
    std::lock_guard lock(m_mutex);
    // Slot 1 is the secondary view and slot 0 the other; SimulateRemoteCameraIndex uses the same
    // mapping.
    return m_remoteCameraIndex[secondary ? 1 : 0];
}

void Farrowby::SetCameraZoom(double value, bool remote, bool flag) {
    FARROWBY_RECORD("SetCameraZoom", value, remote, flag);
}
void Farrowby::SetCameraBrightness(double value, bool remote) {
    FARROWBY_RECORD("SetCameraBrightness", value, remote);
}
void Farrowby::RemoteZoomStart(bool secondary) {
    FARROWBY_RECORD("RemoteZoomStart", secondary);
}
void Farrowby::RemoteZoomFinish(bool secondary) {
    FARROWBY_RECORD("RemoteZoomFinish", secondary);
}
void Farrowby::SetCursorModeLaser() {
    FARROWBY_RECORD("SetCursorModeLaser");
}
void Farrowby::SetCursorModeLive() {
    FARROWBY_RECORD("SetCursorModeLive");
}
void Farrowby::SetCursorModeNormal() {
    FARROWBY_RECORD("SetCursorModeNormal");
}

// Accepts directions 0 to 3. Others are logged and left out of the call record, so a recorded call
// is one that was accepted.
void Farrowby::StartRelativePanTilt(int direction) {
    std::lock_guard lock(m_mutex);
    if (direction < 0 || direction > 3) {
        QX_LOG("ERROR: pan/tilt direction %d out of range", direction);
        return;
    }
    Record("StartRelativePanTilt", direction);
}

void Farrowby::StopAllRelativePanTilt() {
    FARROWBY_RECORD("StopAllRelativePanTilt");
}

// The argument is unnamed because one setting answers for both of its values.
bool Farrowby::AllowBoxZoomRectangle(bool) const {
    std::lock_guard lock(m_mutex);
    return m_boxZoomAllowed;
}

bool Farrowby::AllowMouseMove(bool) const {
    std::lock_guard lock(m_mutex);
    // The field holds the disabled state, so the answer is its opposite.
    return !m_mouseMoveDisabled;
}

void Farrowby::DisableMouseMove(bool disable) {
    std::lock_guard lock(m_mutex);
    Record("DisableMouseMove", disable);
    m_mouseMoveDisabled = disable;
}

void Farrowby::DisableZoomScroll(bool disable) {
    FARROWBY_RECORD("DisableZoomScroll", disable);
}
void Farrowby::EnableRemoteCameraBrightness(bool enable) {
    FARROWBY_RECORD("EnableRemoteCameraBrightness", enable);
}
void Farrowby::GoToLocation(int location, bool secondary) {
    FARROWBY_RECORD("GoToLocation", location, secondary);
}
void Farrowby::ChildViewMouseHandler(bool view, unsigned char event, double x, double y,
                                     unsigned int buttons) {
    FARROWBY_RECORD("ChildViewMouseHandler", view, static_cast<int>(event), x, y,
                    static_cast<int>(buttons));
}

// --- media ------------------------------------------------------------------------------

void Farrowby::RemoveStrokeImages() {
    FARROWBY_RECORD("RemoveStrokeImages");
}
void Farrowby::StopMediaSharing() {
    FARROWBY_RECORD("StopMediaSharing");
}
void Farrowby::TakeLocalSnapshot() {
    FARROWBY_RECORD("TakeLocalSnapshot");
}
void Farrowby::TakeRemoteSnapshot() {
    FARROWBY_RECORD("TakeRemoteSnapshot");
}
void Farrowby::ToggleLocalRecording() {
    std::lock_guard lock(m_mutex);
    Record("ToggleLocalRecording");
    m_localRecording = !m_localRecording;
    // Set on both edges of the toggle, but read only while recording is on, so each new recording
    // counts from zero.
    m_localRecordingStartMs = NowMs();
}
void Farrowby::ToggleRemoteRecording() {
    FARROWBY_RECORD("ToggleRemoteRecording");
}
void Farrowby::RemoteRecordingInform() {
    FARROWBY_RECORD("RemoteRecordingInform");
}
void Farrowby::RemoteRecordingCompatibilityMode() {
    FARROWBY_RECORD("RemoteRecordingCompatibilityMode");
}
void Farrowby::RemoteSnapshotRightClick() {
    FARROWBY_RECORD("RemoteSnapshotRightClick");
}
void Farrowby::SetInitialTelestrationColor(int color) {
    FARROWBY_RECORD("SetInitialTelestrationColor", color);
}

bool Farrowby::CanSaveMedia() const {
    std::lock_guard lock(m_mutex);
    return m_canSaveMedia;
}

bool Farrowby::ShouldEncryptMediaByDefault() const {
    std::lock_guard lock(m_mutex);
    return m_encryptMediaByDefault;
}

void Farrowby::RemoteTelestrationControl(bool on, const char* snapshotName) {
    // Recorded as the text "null" when no name is given, since a std::string must not be built
    // from a null pointer.
    FARROWBY_RECORD("RemoteTelestrationControl", on,
                    std::string(snapshotName ? snapshotName : "null"));
}

// --- media viewer -----------------------------------------------------------------------

void Farrowby::LoadMediaFiles() {
    std::lock_guard lock(m_mutex);
    Record("LoadMediaFiles");
    const std::filesystem::path folder = m_mediaFolder.empty()
                                             ? QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false)
                                             : std::filesystem::path(m_mediaFolder);
    m_mediaFiles.clear();
    // With an error code, a folder that is missing or cannot be opened gives an empty list instead
    // of an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) m_mediaFiles.push_back(e.path().string());
    // Directory iteration has no defined order. Sorting makes stepping and the "n of total" text
    // repeatable.
    std::sort(m_mediaFiles.begin(), m_mediaFiles.end());
    // Keeps the rule that the other viewer methods rely on: the index is -1 exactly when the list
    // is empty, and otherwise a valid position.
    m_mediaIndex = m_mediaFiles.empty() ? -1 : 0;
    m_mediaPlaying = false;
    if (m_mediaFiles.empty()) QX_LOG("No media files in %s", folder.string().c_str());
}

void Farrowby::DismissMediaFiles() {
    std::lock_guard lock(m_mutex);
    Record("DismissMediaFiles");
    m_mediaFiles.clear();
    // Must change together with the list, because the readers test only the index before they use
    // it to reach into m_mediaFiles.
    m_mediaIndex = -1;
    m_mediaPlaying = false;
}

void Farrowby::ClickMediaButtonForward(bool secondary, bool wrap) {
    std::lock_guard lock(m_mutex);
    Record("ClickMediaButtonForward", secondary, wrap);
    const int n = static_cast<int>(m_mediaFiles.size());
    if (n == 0) return;
    // With three files, index 1 goes to 2; from 2 it goes to 0 with wrap and stays at 2 without.
    m_mediaIndex = m_mediaIndex + 1 < n ? m_mediaIndex + 1 : (wrap ? 0 : n - 1);
    // Stops playback even when the index did not move at the end of the list.
    m_mediaPlaying = false;
}

void Farrowby::ClickMediaButtonPrevious(bool secondary, bool wrap) {
    std::lock_guard lock(m_mutex);
    Record("ClickMediaButtonPrevious", secondary, wrap);
    const int n = static_cast<int>(m_mediaFiles.size());
    if (n == 0) return;
    // The mirror of the forward step: with three files, index 0 goes to 2 with wrap and stays at 0
    // without.
    m_mediaIndex = m_mediaIndex > 0 ? m_mediaIndex - 1 : (wrap ? n - 1 : 0);
    m_mediaPlaying = false;
}

void Farrowby::MediaPlay() {
    std::lock_guard lock(m_mutex);
    Record("MediaPlay");
    // Calls the Locked form because the mutex is already held; IsMovie would lock it a second time
    // and deadlock. With nothing loaded this also refuses, and the playing flag keeps its value.
    if (!IsMovieLocked()) {
        QX_LOG("%s", "ERROR: the media shown is not a movie");
        return;
    }
    m_mediaPlaying = true;
}

void Farrowby::MediaStop() {
    std::lock_guard lock(m_mutex);
    Record("MediaStop");
    m_mediaPlaying = false;
}

void Farrowby::MediaRewind() {
    FARROWBY_RECORD("MediaRewind");
}
void Farrowby::MediaFastForward() {
    FARROWBY_RECORD("MediaFastForward");
}
void Farrowby::MediaSliderGrab() {
    FARROWBY_RECORD("MediaSliderGrab");
}
void Farrowby::MediaSliderRelease() {
    FARROWBY_RECORD("MediaSliderRelease");
}
void Farrowby::MediaSliderSeek(int position) {
    FARROWBY_RECORD("MediaSliderSeek", position);
}
void Farrowby::SaveMediaFile() {
    FARROWBY_RECORD("SaveMediaFile");
}
void Farrowby::MediaScreenShot() {
    FARROWBY_RECORD("MediaScreenShot");
}

// The caller holds m_mutex. The file type is judged by the extension alone, without opening the
// file, and in any case: "Clip.MP4" is a movie.
bool Farrowby::IsMovieLocked() const {
    // Guards the element access below, as -1 is not a position in the list.
    if (m_mediaIndex < 0) return false;
    const std::string ext =
        os::ToLower(std::filesystem::path(m_mediaFiles[m_mediaIndex]).extension().string());
    return ext == ".mp4" || ext == ".avi" || ext == ".mkv" || ext == ".mov" || ext == ".wmv";
}

bool Farrowby::IsMovie() const {
    std::lock_guard lock(m_mutex);
    return IsMovieLocked();
}

std::string Farrowby::GetMediaIndexAndTotalInfo() const {
    std::lock_guard lock(m_mutex);
    if (m_mediaIndex < 0) return {};
    // The index counts from 0 and the text from 1: index 1 of five files reads "2 of 5". With
    // nothing shown the text is empty.
    return std::to_string(m_mediaIndex + 1) + " of " + std::to_string(m_mediaFiles.size());
}

std::string Farrowby::GetMediaCounterRecordingValue() const {
    std::lock_guard lock(m_mutex);
    // Computed on request, so no timer is needed; while nothing is being recorded the counter
    // reads 00:00:00.
    const std::int64_t seconds = m_localRecording ? (NowMs() - m_localRecordingStartMs) / 1000 : 0;
    char text[32];
    // 3725 seconds gives "01:02:05": 3725 / 3600 is 1, 62 minutes modulo 60 is 2, and 5 seconds
    // remain. Hours are not wrapped at a day, and the field widens past 99.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string Farrowby::GetShownMediaFile() const {
    std::lock_guard lock(m_mutex);
    return m_mediaIndex < 0 ? std::string() : m_mediaFiles[m_mediaIndex];
}

bool Farrowby::IsMediaPlaying() const {
    std::lock_guard lock(m_mutex);
    return m_mediaPlaying;
}

// --- test-control surface ---------------------------------------------------------------

std::vector<FarrowbyCall> Farrowby::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

// Matches the exact name and keeps the order of the calls, so a test can check arguments in
// sequence.
std::vector<FarrowbyCall> Farrowby::CallsNamed(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    std::vector<FarrowbyCall> out;
    for (const auto& c : m_calls)
        if (c.name == name) out.push_back(c);
    return out;
}

// Forgets the recorded calls only; the settings those calls made stay in force.
void Farrowby::ClearCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void Farrowby::SimulateInitialized(bool initialized) {
    std::lock_guard lock(m_mutex);
    m_initialized = initialized;
}

int Farrowby::GetMicVolume() const {
    std::lock_guard lock(m_mutex);
    // Returns -1 for an engine that is not initialised. The simulated volume is kept meanwhile and
    // shows once the engine is initialised.
    return m_initialized ? m_micVolume : -1;
}

void Farrowby::SimulateMicVolume(int volume) {
    std::lock_guard lock(m_mutex);
    m_micVolume = volume;
}

void Farrowby::SimulatePacketReceptionBegun(bool begun) {
    std::lock_guard lock(m_mutex);
    m_packetReceptionBegun = begun;
}

void Farrowby::SimulateRemoteCameraIndex(bool secondary, int index) {
    std::lock_guard lock(m_mutex);
    m_remoteCameraIndex[secondary ? 1 : 0] = index;
}

void Farrowby::SimulateBoxZoomAllowed(bool allowed) {
    std::lock_guard lock(m_mutex);
    m_boxZoomAllowed = allowed;
}

void Farrowby::SimulateMediaPermissions(bool canSave, bool encryptByDefault) {
    // Both permissions change under one lock, but CanSaveMedia and ShouldEncryptMediaByDefault
    // lock separately, so a reader of both may see one from before a change and one from after.
    std::lock_guard lock(m_mutex);
    m_canSaveMedia = canSave;
    m_encryptMediaByDefault = encryptByDefault;
}

// Takes effect at the next LoadMediaFiles; a list already loaded keeps its paths. An empty folder
// brings back the standard media path.
void Farrowby::SetMediaFolder(const std::string& folder) {
    std::lock_guard lock(m_mutex);
    m_mediaFolder = folder;
}

std::uint64_t Farrowby::PlayedSampleCount() const {
    std::lock_guard lock(m_mutex);
    return m_playedSamples;
}
