#pragma once
// The media engine, simulated. The station holds one object (WardmereApp::GetFarrowby) and
// calls it from the UI thread and the stethoscope render thread; every member locks.
// Each call is recorded with its arguments as text (Calls()), and the values the station
// reads back (volumes, mutes, camera index, zoom and mouse permissions, ...) are held here.
// The secondary audio path is a real queue: while rendering is started a player thread takes
// 20 ms (320 samples at 16 kHz) from it every 20 ms.
// The media viewer lists the real files of the media folder. A session start (Initialize)
// keeps copies of its parameter records for tests.
// Beside it: AuxVideoCommandQueue.h, AudioUtil.h, StethoscopeAudio.h, WaveRead.h.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Farrowby/AudioFrame.h"
#include "Farrowby/FarrowbyInit.h"
#include "win32/Types.h"

struct FarrowbyCall {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const FarrowbyCall&) const = default;
};

class Farrowby {
public:
    Farrowby();
    ~Farrowby();  // stops the audio player thread
    Farrowby(const Farrowby&) = delete;
    Farrowby& operator=(const Farrowby&) = delete;

    // Life cycle.
    bool IsInitialized() const;
    bool HasPacketReceptionBegun() const;
    // Stops the session's media. While it runs the engine reports itself shutting down: the
    // video program still reports the cameras the engine lets go, and those are not removals.
    void ShutDown(bool keepForReconnect);
    bool IsShuttingDown() const;
    void OneTimeFinalizeM5T();

    // Setters with the page's values.
    void SetMicrophoneMute(bool mute);
    void SetMicrophoneGain(int gain);
    void SetLocalVideoMute(bool mute);
    bool GetLocalVideoMute() const;
    void SetHardwareVideoMute(bool mute);
    void SetRemoteVolume(int volume);
    int GetRemoteVolume() const;
    void ResetRemoteVolume();
    void SetBinauralAudio(bool on);
    void SetSoundCapVuPowerDb(float db);
    void EnablePictureInPicture(bool enable, bool swap);
    void VideoWindowSizeOverride(const RECT& first, const RECT& second);
    void GoLiveLocal();
    void GoLiveRemote();
    void DisplayedFirstFrame(bool secondary);
    bool SetApplicationSpeakerVolumePercentage(int percent);  // false outside 0..100
    int GetApplicationSpeakerVolumePercentage() const;
    // Level of the local microphone, 0..100 (what the page's microphone slider shows); -1 while
    // the engine is not initialised.
    int GetMicVolume() const;

    // Camera.
    int GetRemoteCameraIndex(bool secondary) const;
    void SetCameraZoom(double value, bool remote, bool flag);
    void SetCameraBrightness(double value, bool remote);
    void RemoteZoomStart(bool secondary);
    void RemoteZoomFinish(bool secondary);
    void SetCursorModeLaser();
    void SetCursorModeLive();
    void SetCursorModeNormal();
    void StartRelativePanTilt(int direction);  // 0..3; others refused and logged
    void StopAllRelativePanTilt();
    bool AllowBoxZoomRectangle(bool secondary) const;
    bool AllowMouseMove(bool secondary) const;
    void DisableMouseMove(bool disable);
    void DisableZoomScroll(bool disable);
    void EnableRemoteCameraBrightness(bool enable);
    void GoToLocation(int location, bool secondary);
    // One mouse event over a video view (view: which of the two); event 0 move, 2 button down,
    // 3 button up; x and y fractions of the view's size; buttons the Windows mouse-key flags
    // (1 left, 2 right, 16 middle).
    void ChildViewMouseHandler(bool view, unsigned char event, double x, double y,
                               unsigned int buttons);

    // Media.
    void TakeLocalSnapshot();
    void TakeRemoteSnapshot();
    void ToggleLocalRecording();
    void ToggleRemoteRecording();
    void RemoteRecordingInform();
    void RemoteRecordingCompatibilityMode();
    void RemoteSnapshotRightClick();
    void SetInitialTelestrationColor(int color);
    // Stops telestration (false, null) or starts it on the named shared snapshot.
    void RemoteTelestrationControl(bool on, const char* snapshotName);
    bool CanSaveMedia() const;
    bool ShouldEncryptMediaByDefault() const;
    // Snapshots the page saves as downloads (FarrowbySnapshots.cpp). A free path in the media
    // folder for a new file of mediaType (0 snapshot ".jpg", 1 recording ".mp4") named after
    // suggestedName's stem; empty when the folder cannot be made.
    std::string GetUniqueMediaSaveName(int mediaType, const std::string& suggestedName);
    // True when name is a snapshot shared in the session (telestration runs on it); with
    // remove the name is taken off the list.
    bool FindSharedSnapshots(const std::string& name, bool remove);
    // Adds a saved file to the media list (recorded; the viewer lists the folder anew).
    void InsertMediaFile(const std::string& fullPath, const std::string& suggestedName);
    // Milliseconds since the last audio or video packet of the session arrived; very large
    // when none arrived.
    std::uint64_t GetTimeSinceLastAudioVideoPacketReceived() const;

    // Media viewer: the station's media files (snapshots and recordings) in the media folder,
    // one shown at a time.
    void LoadMediaFiles();  // lists the folder's files by name; shows the first
    void DismissMediaFiles();
    void ClickMediaButtonForward(bool secondary, bool wrap);
    void ClickMediaButtonPrevious(bool secondary, bool wrap);
    void MediaPlay();  // movies only; logged otherwise
    void MediaStop();
    void MediaRewind();
    void MediaFastForward();
    void MediaSliderGrab();
    void MediaSliderRelease();
    void MediaSliderSeek(int position);
    void SaveMediaFile();
    void MediaScreenShot();
    bool IsMovie() const;  // the file shown is a recording
    // "<n> of <total>" of the file shown; empty without files.
    std::string GetMediaIndexAndTotalInfo() const;
    // Elapsed time of the local recording as "hh:mm:ss"; "00:00:00" when not recording.
    std::string GetMediaCounterRecordingValue() const;
    std::string GetShownMediaFile() const;  // full path; empty without files
    bool IsMediaPlaying() const;

    // Page media (FarrowbyPageMedia.cpp).
    // A new movie (mediaFileType 2, ".webm") or snapshot (other types, ".bmp") path in the media
    // folder that no file takes yet; empty when the folder cannot be made.
    std::filesystem::path GetUniqueMediaSaveName(int mediaFileType) const;
    std::filesystem::path GetMediaFolder() const;
    // The picture shown in the media viewer (a BMP file's bytes); empty when none is shown or
    // the file shown is not a BMP. The thumbnail is that picture scaled to `size` pixels wide
    // (height in proportion, at least 1) as a 24-bit BMP; empty for a size outside 1..1024.
    std::vector<std::uint8_t> GetMediaImage() const;
    std::vector<std::uint8_t> GetMediaImageThumbnail(int size) const;
    // The operating system's microphone mute; true when it was applied.
    bool SetOsMicrophoneMute(bool mute);
    bool GetOsMicrophoneMute() const;
    void SetSaveMediaEncryptedByDefault(bool encrypt);
    bool ShouldAutoRecordRemoteVideo() const;
    // CBackwardCompatibility::eFeature values the connected robot supports.
    bool SupportsFeature(int feature) const;
    void ChildViewWheelZoomHander(int delta);
    // The stroke-scale pictures shown on the robot are taken away (recorded).
    void RemoveStrokeImages();
    // Ends the sharing of media with a multi-party session (recorded).
    void StopMediaSharing();
    // Telestration of the main (true) or the other video: tool and brush size as text.
    std::string GetTelestrationActiveTool(bool isMain) const;
    void SetTelestrationActiveTool(bool isMain, const std::string& tool);
    std::string GetTelestrationBrushSize(bool isMain) const;
    void SetTelestrationBrushSize(bool isMain, const std::string& size);
    void ChooseTelestrationColor(bool isMain);
    void ShowInLargeView(bool isMain);
    void ClearTelestration(bool isMain);

    // Secondary (stethoscope) audio.
    void StartSecondaryAudioRendering();
    void StopSecondaryAudioRendering();
    // Splits `length` bytes into frameCount equal frames, one per record, stamped from
    // `timestamp` on (each frame advances it by its samples). Returns the records filled;
    // 0 when the arguments are invalid or a frame does not fit its record.
    static int StuffAudioFrames(std::vector<AudioFrame>& records, const void* data,
                                std::uint32_t length, int frameCount, std::uint32_t timestamp);
    // Queues the first `count` records.
    void ReceiveSecondaryAudioFrames(const std::vector<AudioFrame>& records, int count);
    // Samples queued and not yet played; false when the engine is not initialised.
    bool GetNumSamplesAhead(std::uint32_t& samples) const;
    // Test control: with a manual clock no player thread runs; the queue plays only as far as
    // AdvanceSecondaryAudioClock says, so the station's render pacing can be checked exactly.
    void SimulateManualAudioClock(bool manual);
    void AdvanceSecondaryAudioClock(std::uint32_t samples);
    // Waits until the queued samples satisfy the condition (checked on every queue change);
    // false when the time runs out first.
    bool WaitForSamplesAhead(const std::function<bool(std::uint32_t)>& condition,
                             std::chrono::milliseconds timeout) const;
    // Timestamp of the oldest queued frame; 0 when nothing is queued.
    std::uint32_t GetFirstStethoscopeAudioSample() const;
    void SetAudioVideoDelayMs(int ms);
    void StartRenderingDelayedVideo(int ms);

    // Session (FarrowbySession.cpp).
    // Starts the engine for a session (or the wizard) with copies of both records; false
    // while SimulateInitializeResult(false) is in force. Shutdown ends it.
    bool Initialize(const FarrowbyInit::CommonInitParams& common,
                    const FarrowbyInit::HelmsteadInitParams& station);
    // Prepares the streaming resources ahead of the first session (recorded).
    void PreAllocateStreamingResources(const QxRobotConfig& robotConfig);
    bool IsRemoteCameraPTZ(int camera) const;
    bool IsRemoteCameraPTZWithMemorySupport(int camera) const;
    // Whether either video view shows the robot's main video (false until simulated).
    bool GetMainVideoDisplayedAny() const;
    void SimulateMainVideoDisplayed(bool displayed);
    double GetCameraZoom(int remote, int camera) const;
    bool AllowZoomScroll(bool secondary) const;
    void ToggleHardwareAudioMute();
    void ToggleHardwareVideoMute();
    bool GetHardwareAudioMute() const;
    bool GetHardwareVideoMute() const;
    bool SupportsEkoSetGain() const;
    HWND GetRemoteViewWindowHandle() const;
    // The records of the last Initialize (default records before any).
    FarrowbyInit::CommonInitParams LastCommonInit() const;
    FarrowbyInit::HelmsteadInitParams LastStationInit() const;
    void SimulateInitializeResult(bool succeeds);
    void SimulateRemoteCamera(int camera, bool ptz, bool ptzWithMemory, double zoom);
    void SimulateZoomScrollAllowed(bool allowed);
    void SimulateEkoSetGainSupported(bool supported);
    void SimulateRemoteViewWindow(HWND hwnd);
    void SimulateLastPacketAgeMs(std::uint64_t ageMs);

    // Test-control surface.
    std::vector<FarrowbyCall> Calls() const;
    std::vector<FarrowbyCall> CallsNamed(const std::string& name) const;
    void ClearCalls();
    void SimulateInitialized(bool initialized);
    void SimulatePacketReceptionBegun(bool begun);
    void SimulateRemoteCameraIndex(bool secondary, int index);
    void SimulateBoxZoomAllowed(bool allowed);
    void SimulateMediaPermissions(bool canSave, bool encryptByDefault);
    void SetMediaFolder(const std::string& folder);  // default: the product's media folder
    void SimulateAutoRecordRemoteVideo(bool autoRecord);
    void SimulateFeature(int feature, bool supported);
    void SimulateOsMicrophoneMuteResult(bool applied);
    void SimulateSharedSnapshot(const std::string& name);
    void SimulatePacketReceived();  // a packet arrives now
    std::uint64_t PlayedSampleCount() const;
    void SimulateMicVolume(int volume);  // the level the microphone reports
    // Runs while ShutDown is shutting the engine down (what the video program does meanwhile);
    // empty: nothing.
    void SimulateDuringShutDown(std::function<void()> during);
    static constexpr int kSampleRate = 16000;
    static constexpr int kPlayerPeriodMs = 20;

private:
    template <typename... Args>
    void Record(const char* name, const Args&... args);
    void PlayerMain();
    void PlayLocked(std::uint64_t bytes);       // caller holds m_mutex
    std::uint32_t QueuedSamplesLocked() const;  // caller holds m_mutex
    bool IsMovieLocked() const;
    void StopPlayer();

    mutable std::mutex m_mutex;  // guards everything below; UI and audio threads
    std::vector<FarrowbyCall> m_calls;
    bool m_initialized = false;
    std::atomic<bool> m_shuttingDown{false};
    std::function<void()> m_duringShutDown;
    bool m_packetReceptionBegun = false;
    bool m_localVideoMute = false;
    int m_remoteVolume = 50;
    int m_defaultRemoteVolume = 50;
    int m_speakerVolumePercent = 100;
    int m_micVolume = 0;
    int m_remoteCameraIndex[2] = {0, 1};
    bool m_boxZoomAllowed = true;
    bool m_mouseMoveDisabled = false;
    bool m_canSaveMedia = true;
    bool m_encryptMediaByDefault = false;
    std::string m_mediaFolder;              // empty: the product's media folder
    std::vector<std::string> m_mediaFiles;  // loaded by LoadMediaFiles
    int m_mediaIndex = -1;
    bool m_mediaPlaying = false;
    bool m_localRecording = false;
    std::int64_t m_localRecordingStartMs = 0;

    bool m_osMicMute = false;
    bool m_osMicMuteApplies = true;
    bool m_autoRecordRemoteVideo = false;
    std::map<int, bool> m_features;
    struct Telestration {
        std::string tool = "pen";
        std::string brushSize = "2";
    };
    Telestration m_telestration[2];  // [1] main, [0] the other video

    // Session records and remote camera (FarrowbySession.cpp).
    bool m_initializeSucceeds = true;
    FarrowbyInit::CommonInitParams m_lastCommon;
    FarrowbyInit::HelmsteadInitParams m_lastStation;
    struct RemoteCamera {
        bool ptz = false;
        bool ptzWithMemory = false;
        double zoom = 0;
    };
    RemoteCamera m_remoteCameras[2];
    bool m_zoomScrollAllowed = true;
    bool m_hardwareAudioMute = false;
    bool m_hardwareVideoMute = false;
    bool m_ekoSetGainSupported = false;
    HWND m_remoteViewWindow = nullptr;
    bool m_mainVideoDisplayed = false;

    std::deque<AudioFrame> m_audioQueue;
    std::uint64_t m_playedSamples = 0;
    std::uint64_t m_partialFrameBytes = 0;  // bytes of the front frame already played
    bool m_playerStop = false;
    bool m_manualAudioClock = false;
    std::condition_variable m_playerWake;
    mutable std::condition_variable m_queueChanged;  // any change of m_audioQueue
    std::thread m_player;  // runs while secondary rendering is started
    std::vector<std::string> m_sharedSnapshots;
    std::int64_t m_lastPacketMs = -1;  // GetTickCount64 of the last packet; -1: none
};
