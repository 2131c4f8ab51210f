/*
 * Builds the stethoscope's command texts and prepares its audio for playback. A message is first
 * unpacked into samples, which can then be raised in rate; the prebuffer carries the end of each
 * upsampled message into the next, so messages must arrive in order.
 */
#include "sharedportable/EkoStethoscopeHandler.h"

#include <cstring>

#include "Anvelle/Logger.h"
#include "Farrowby/StethoscopeAudio.h"

namespace {
const std::string kCommandPrefix = "device -name EkoStethoscope -action ";
}

// The zeros make silence the lead-in of the first message.
EkoStethoscopeHandler::EkoStethoscopeHandler() : m_prebuffer(kPrebufferBytes, 0) {}

// A gain of 5 ends the command in "start,5"; the range of gain is not checked here.
std::string EkoStethoscopeHandler::BuildStartCommand(int gain) {
    return kCommandPrefix + "start," + std::to_string(gain);
}

std::string EkoStethoscopeHandler::BuildSetGainCommand(int gain) {
    return kCommandPrefix + "setGain," + std::to_string(gain);
}

std::string EkoStethoscopeHandler::BuildStopCommand() {
    return kCommandPrefix + "stop";
}

std::string EkoStethoscopeHandler::BuildSwitchAudioCommand() {
    return kCommandPrefix + "switchaudio";
}

int EkoStethoscopeHandler::UnpackAudioMessage(const std::uint8_t* data, std::int16_t* destination,
                                              std::size_t length, std::uint32_t& messageId) const {
    if (!data || length == 0 || !destination) return 0;
    std::size_t bytes = 0;
    std::uint32_t id = 0;
    const std::int16_t* samples =
        BluetoothStethoscopeAudioMessage::UnpackAudioMessage(data, length, bytes, id);
    if (!samples) return 0;
    messageId = id;
    // Checked before the copy, since destination holds just kMaxMessageBytes; a full 320 bytes
    // gives 160 samples.
    if (bytes == 0 || bytes > kMaxMessageBytes) return 0;
    std::memcpy(destination, samples, bytes);
    return static_cast<int>(bytes / 2);
}

void EkoStethoscopeHandler::UpsampleAudioData(const std::uint8_t* input, std::int16_t* output,
                                              int byteLength, int factor, double scale) {
    if (!input || !output || byteLength < 1) return;
    if (byteLength > kMaxUpsampleInputBytes) {
        QX_LOG("%s", "Error bytes received exceeds number allowed.");
        return;
    }
    // New bytes go behind the three kept samples. Reading from byte 2 skips the oldest, leaving
    // two to lead in. For a 4-byte message the later move takes bytes 4 to 9, one old sample and
    // two new; source and target overlap there, hence memmove.
    std::memcpy(m_prebuffer.data() + kTailBytes, input, byteLength);
    const auto* leadIn = reinterpret_cast<const std::int16_t*>(m_prebuffer.data() + 2);
    if (AudioInterpolation::Hermite4pt3rdOrderInterpolation(leadIn, byteLength, output,
                                                            kPrebufferBytes, factor, scale) < 0)
        QX_LOG("%s", "Failed to upsample audio data!");
    // The last three samples of everything so far, also when the message was shorter.
    std::memmove(m_prebuffer.data(), m_prebuffer.data() + byteLength, kTailBytes);
}
