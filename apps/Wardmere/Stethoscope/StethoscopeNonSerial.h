#pragma once
// The render path both stethoscope kinds share. The kinds decode robot audio and upsample it
// to 16-bit mono at 16,000 samples a second (640 bytes per 20 ms); they write it into a
// one-second ring buffer, and the render thread hands it to the media engine's secondary
// audio, one 640-byte frame whenever the engine holds less than 100 ms, keeping the engine's
// audio/video delay equal to what is buffered. This class also starts and stops the engine's
// secondary audio, writes the optional debug dumps and enables the page's button from the
// media engine and the handset.
//
// Threads: see Stethoscope.h. The render thread is always joined: stopping the session or
// destroying the object waits for it (a kind's destructor stops its threads before its own
// members go), so no thread outlives the buffers it uses.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/Subject.h"
#include "Farrowby/AudioFrame.h"
#include "apps/Wardmere/Stethoscope/Stethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeContext.h"
#include "apps/Wardmere/Stethoscope/StethoscopeVolumeControl.h"

class StethoscopeCircularBuffer;

class StethoscopeNonSerial : public Stethoscope, public Observer {
public:
    static constexpr std::size_t kRingBytes = 32000;  // one second
    static constexpr std::size_t kFrameBytes = 640;   // 20 ms
    static constexpr std::uint32_t kFrameSamples = 320;
    static constexpr std::uint32_t kMaxSamplesAhead = 1600;  // 100 ms
    static constexpr int kFrameRecords = 400;

    ~StethoscopeNonSerial() override;

    bool Initialize() override;
    void StartSession() override;           // opens the dumps
    void StopSession(bool quiet) override;  // closes the dumps
    void SetAvailable(bool available) override;
    bool IsReady(bool available) override;
    void Update(Subject* subject) override;  // volume control or handset state changed
    void ChangeVolume(int volume, bool fromVideoProgram) override;

    std::size_t BufferedBytes() const;  // held in the ring buffer
    const StethoscopeVolumeControl& VolumeControl() const { return m_volume; }

protected:
    explicit StethoscopeNonSerial(StethoscopeContext context);

    void SetButtonEnabled();
    void StartAudioRenderThread();
    // Returns at once on the render thread itself (a stop after a failed refill).
    void ShutdownAudioRenderThread();
    void WriteToCircularBuffer(const void* data, unsigned length);
    void WriteRawAudio(const void* data, int length);
    void WriteUpsampledAudio(const void* data, int length);
    void RequestSecondaryAudio();
    bool StartSecondaryAudioIfRequested();
    void StopSecondaryAudio();
    void PostStethoscopeStateToVideo(int on);
    void RenderAudio(const std::uint8_t* frame, std::size_t length, int frameCount,
                     std::uint32_t timestamp);
    void ShowStatusText(const std::string& text, bool on, bool error);
    static void SendRobotCommand(const std::string& command);
    // An int of the video INI's "Setup" section (the volumes each kind starts with).
    static int ReadVideoSetupInt(const char* key, int fallback);

    StethoscopeContext m_context;
    StethoscopeVolumeControl m_volume;

private:
    void AudioRenderThread();
    bool WaitForExitEvent();
    bool FillBuffer(std::uint32_t& timestamp);
    void OpenDumps();
    void CloseDumps();

    std::atomic<bool> m_dumpEnabled{false};
    std::mutex m_rawDumpMutex;
    std::mutex m_upsampledDumpMutex;
    std::ofstream m_rawDump;
    std::ofstream m_upsampledDump;

    std::recursive_mutex m_secondaryAudioMutex;
    bool m_secondaryAudioPending = false;

    std::mutex m_exitMutex;
    std::condition_variable m_exitEvent;  // exit requests and the thread's end
    bool m_exitRequested = false;
    bool m_renderRunning = false;

    std::mutex m_renderLifecycleMutex;  // start and shutdown, one at a time
    std::thread m_renderThread;

    std::unique_ptr<StethoscopeCircularBuffer> m_ring;
    std::vector<AudioFrame> m_frames;
    std::array<std::uint8_t, kFrameBytes> m_renderFrame{};
    std::array<std::uint8_t, kFrameBytes> m_silence{};
};
