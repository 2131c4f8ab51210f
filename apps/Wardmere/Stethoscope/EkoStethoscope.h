#pragma once
// The Bluetooth stethoscope paired with the robot ("EkoStethoscope"): robot messages of 16-bit
// mono at 4,000 samples a second, lost messages concealed, raised four times in rate and
// handed to the shared render path. The page's stop only switches the robot back to its
// normal audio (the stethoscope stays paired); a session end or a device event stops it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/Wardmere/Stethoscope/StethoscopeNonSerial.h"

class EkoStethoscopeHandler;

class EkoStethoscope : public StethoscopeNonSerial {
public:
    explicit EkoStethoscope(StethoscopeContext context);
    ~EkoStethoscope() override;

    int Kind() const override { return kEko; }
    void OnStartStop() override;
    void StartSession() override;
    void StopSession(bool quiet) override;  // quiet is ignored
    void StopIfPlaying() override;
    void OnAudioMessage(const std::uint8_t* data, std::size_t length) override;
    void SetGain(int gain) override;
    void SelectBellFilter() override {}
    void SelectDiaphragmFilter() override {}
    std::string GetButtonId() const override { return "ekostethoscopebutton"; }
    void ShowNotReadyMessage() override;

    int Gain() const { return m_gain.load(); }

private:
    void SwitchRemoteAudioSource();
    void FinishStop(const std::string& command, int finalStatus);
    void RenderEkoAudio(const std::uint8_t* bytes, int length);
    void Conceal(int samples);

    bool m_logMessageLoss = true;
    std::vector<std::int16_t> m_upsampledBuffer;
    std::uint32_t m_lastMessageId = 0;
    std::array<std::int16_t, 320> m_storedFrame{};
    std::array<std::int16_t, 320> m_concealmentFrame{};
    std::array<std::int16_t, 160> m_messageFrame{};
    std::atomic<int> m_gain{0};
    std::unique_ptr<EkoStethoscopeHandler> m_handler;
};
