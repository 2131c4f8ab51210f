#pragma once
// The robot's own stethoscope ("PCPStethoscope"): robot messages of 16-bit mono at 8,000
// samples a second, lost messages concealed, doubled in rate by a four-point interpolator and
// handed to the shared render path. For tests without a robot stethoscope a WAV file named in
// the main INI ([PCPStethoscope] DoWAVPlay, WAVFile) replaces the robot's sound; its reader
// thread is joined at every stop and before the object goes.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/Wardmere/Stethoscope/StethoscopeNonSerial.h"

class PCPStethoscope : public StethoscopeNonSerial {
public:
    static constexpr int kDefaultFilter = 2;     // diaphragm
    static constexpr int kMessageSamples = 160;  // 20 ms at 8 kHz
    static constexpr int kMaxRenderBytes = 130572;

    explicit PCPStethoscope(StethoscopeContext context);
    ~PCPStethoscope() override;

    int Kind() const override { return kPcp; }
    void OnStartStop() override;
    void StartSession() override;
    void StopSession(bool quiet) override;
    void StopIfPlaying() override;
    void OnAudioMessage(const std::uint8_t* data, std::size_t length) override;
    void SetGain(int) override {}
    void SelectBellFilter() override { SetFilterMode(1); }
    void SelectDiaphragmFilter() override { SetFilterMode(2); }
    std::string GetButtonId() const override { return "pcplittmannstethoscopebutton"; }
    void ShowNotReadyMessage() override;

    int FilterMode() const;
    // Upsampling by two with the history of the previous call in front: out[2k] is the input
    // two samples back, out[2k+1] the four-point midpoint. Writes 2 * count samples.
    static void Upsample(const std::int16_t* input, int count, std::int16_t* output,
                         std::array<std::int16_t, 3>& history);

    // The process-wide WAV test source, as the last PCP stethoscope read it.
    static bool WavPlayEnabled();
    static std::string WavFilePath();

private:
    void SetFilterMode(int mode);
    void RenderPCPAudio(const std::int16_t* samples, int length);
    void Conceal(int samples);
    void InitializeWavPlayIfNeeded();
    void StartWaveReadThread();
    void ShutdownWaveFileCaptureThread();
    void WaveFileAudioCaptureThread();

    mutable std::recursive_mutex m_filterMutex;
    int m_filterMode = kDefaultFilter;
    bool m_logMessageLoss = true;
    std::array<std::int16_t, 3> m_history{};
    std::vector<std::int16_t> m_workBuffer;
    std::vector<std::int16_t> m_upsampledBuffer;
    std::uint32_t m_lastMessageId = 0;
    std::array<std::int16_t, 320> m_storedFrame{};
    std::array<std::int16_t, 320> m_concealmentFrame{};
    std::array<std::int16_t, kMessageSamples> m_messageFrame{};

    std::mutex m_waveLifecycleMutex;
    std::mutex m_waveStopMutex;
    std::condition_variable m_waveStopEvent;
    bool m_waveStop = false;
    std::thread m_waveThread;
};
