#pragma once
// The media engine's helpers for stethoscope audio relayed by the robot.
//
// Robot audio message layout (both stethoscope kinds): a 32-bit message id and a 16-bit payload
// byte count, little-endian, then the payload of 16-bit signed mono samples.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FarrowbyAudio {
// Null for a missing or malformed message (shorter than its header or its count says, or an
// odd byte count); otherwise the samples, their byte count and the id.
const std::int16_t* UnpackRobotAudioMessage(const void* data, std::size_t length,
                                            std::size_t& byteCount, std::uint32_t& messageId);
std::vector<std::uint8_t> PackRobotAudioMessage(std::uint32_t messageId,
                                                const std::vector<std::int16_t>& samples);
}  // namespace FarrowbyAudio

class PCPStetAudioMessage {
public:
    static const std::int16_t* UnpackAudioMessage(const void* data, std::size_t length,
                                                  std::size_t& byteCount,
                                                  std::uint32_t& messageId) {
        return FarrowbyAudio::UnpackRobotAudioMessage(data, length, byteCount, messageId);
    }
};

class BluetoothStethoscopeAudioMessage {
public:
    static const std::int16_t* UnpackAudioMessage(const void* data, std::size_t length,
                                                  std::size_t& byteCount,
                                                  std::uint32_t& messageId) {
        return FarrowbyAudio::UnpackRobotAudioMessage(data, length, byteCount, messageId);
    }
};

class StethoscopeUtil {
public:
    // Packet-loss concealment: `samples` output samples that fade linearly from storedFrame
    // (the last good frame) into messageFrame (the current one). Nothing for samples < 1.
    static void MakePLCAudio_HighSpeedFadeInFadeOut(std::int16_t* concealmentFrame,
                                                    const std::int16_t* storedFrame,
                                                    const std::int16_t* messageFrame, int samples);
};

class AudioInterpolation {
public:
    // Raises the sample rate `factor` times with a 4-point, 3rd-order Hermite curve.
    // input points at the first of two samples carried over from the previous block, followed
    // by byteLength bytes of new samples; input[-1] must be readable too (the sample before).
    // Writes byteLength * factor bytes (the output lags the input by two samples), each sample
    // multiplied by scale and clamped to 16 bits. Returns the bytes written, or -1 when the
    // arguments are invalid or the output capacity (bytes) is too small.
    static int Hermite4pt3rdOrderInterpolation(const std::int16_t* input, int byteLength,
                                               std::int16_t* output, int outputCapacity, int factor,
                                               double scale);
};
