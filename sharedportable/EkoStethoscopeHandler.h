#pragma once
// The Bluetooth stethoscope's robot side, shared with other station builds: the robot command
// texts, unpacking of the robot's audio messages (16-bit mono at 4,000 samples a second) and
// raising them four times in rate for the render path. Logs through the process logger when
// there is one.
//
// Threads: the command builders are pure; UnpackAudioMessage and UpsampleAudioData run on the
// thread that delivers robot audio messages (the prebuffer carries state between messages).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class EkoStethoscopeHandler {
public:
    static constexpr std::size_t kMaxMessageBytes = 320;  // 160 samples
    static constexpr int kPrebufferBytes = 261144;
    static constexpr int kMaxUpsampleInputBytes = 130572;
    static constexpr int kTailBytes = 6;  // the last three samples of the previous message

    EkoStethoscopeHandler();

    static std::string BuildStartCommand(int gain);
    static std::string BuildSetGainCommand(int gain);
    static std::string BuildStopCommand();
    static std::string BuildSwitchAudioCommand();

    // Copies the message's samples into destination (kMaxMessageBytes) and returns how many
    // there are; 0 for no data, a malformed message, no samples or more than fit. messageId is
    // set whenever the message could be unpacked.
    int UnpackAudioMessage(const std::uint8_t* data, std::int16_t* destination, std::size_t length,
                           std::uint32_t& messageId) const;

    // Writes byteLength * factor bytes to output (kPrebufferBytes capacity), two samples behind
    // the input: the previous message's last samples lead in.
    void UpsampleAudioData(const std::uint8_t* input, std::int16_t* output, int byteLength,
                           int factor, double scale);

private:
    std::vector<std::uint8_t> m_prebuffer;
};
