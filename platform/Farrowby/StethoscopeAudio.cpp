/*
 * Decodes and encodes the robot's stethoscope messages, and repairs and resamples the 16-bit
 * samples they carry. The functions keep no state between calls and work on buffers the caller
 * owns, so the caller has to keep the last good frame for concealment and the neighbouring samples
 * for interpolation. Bytes are assembled one by one in the message header, which makes its layout
 * independent of the machine's byte order, while the payload is passed on as it lies in memory.
 */
#include "Farrowby/StethoscopeAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FarrowbyAudio {

namespace {
constexpr std::size_t kHeaderBytes = 6;
}

// The result points into data and lives only as long as that buffer. The two outputs are written
// only on success. A count of 0 is valid and gives a non-null pointer with no samples.
const std::int16_t* UnpackRobotAudioMessage(const void* data, std::size_t length,
                                            std::size_t& byteCount, std::uint32_t& messageId) {
    if (!data || length < kHeaderBytes) return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint32_t id =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t(bytes[3]) << 24);
    const std::size_t count = bytes[4] | (bytes[5] << 8);
    // The header length was checked above, so the subtraction cannot wrap. Bytes after the counted
    // payload are tolerated.
    if (count % 2 != 0 || length - kHeaderBytes < count) return nullptr;
    messageId = id;
    byteCount = count;
    return reinterpret_cast<const std::int16_t*>(bytes + kHeaderBytes);
}

std::vector<std::uint8_t> PackRobotAudioMessage(std::uint32_t messageId,
                                                const std::vector<std::int16_t>& samples) {
    const std::size_t count = samples.size() * 2;
    std::vector<std::uint8_t> out(kHeaderBytes + count);
    // Lowest byte first: id 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(messageId >> (8 * i));
    out[4] = static_cast<std::uint8_t>(count);
    out[5] = static_cast<std::uint8_t>(count >> 8);
    std::memcpy(out.data() + kHeaderBytes, samples.data(), count);
    return out;
}

}  // namespace FarrowbyAudio

void StethoscopeUtil::MakePLCAudio_HighSpeedFadeInFadeOut(std::int16_t* concealmentFrame,
                                                          const std::int16_t* storedFrame,
                                                          const std::int16_t* messageFrame,
                                                          int samples) {
    if (samples < 1 || !concealmentFrame || !storedFrame || !messageFrame) return;
    for (int i = 0; i < samples; ++i) {
        // The weight runs from 0 to 1 with both ends included: 5 samples get 0, 0.25, 0.5, 0.75
        // and 1. Fading from 100 to 300, the second sample is 75 + 75 = 150. A single sample takes
        // messageFrame outright, which avoids dividing by zero.
        const double w = samples == 1 ? 1.0 : static_cast<double>(i) / (samples - 1);
        concealmentFrame[i] = static_cast<std::int16_t>(
            std::lround(storedFrame[i] * (1.0 - w) + messageFrame[i] * w));
    }
}

int AudioInterpolation::Hermite4pt3rdOrderInterpolation(const std::int16_t* input, int byteLength,
                                                        std::int16_t* output, int outputCapacity,
                                                        int factor, double scale) {
    if (!input || !output || byteLength < 2 || byteLength % 2 != 0 || factor < 1) return -1;
    // Widened before multiplying, so a large factor cannot overflow int and slip past the capacity
    // check.
    const long long outBytes = static_cast<long long>(byteLength) * factor;
    if (outBytes > outputCapacity) return -1;
    const int n = byteLength / 2;
    int o = 0;
    for (int k = 0; k < n; ++k) {
        // Interval input[k]..input[k+1]; input[k-1] and input[k+2] shape the curve.
        const double y0 = input[k - 1], y1 = input[k], y2 = input[k + 1], y3 = input[k + 2];
        // These coefficients make the curve pass through y1 at x = 0 and y2 at x = 1, so
        // neighbouring intervals join. For 0, 0, 100, 100 they are 0, 50, 150 and -100, which
        // gives 50 at x = 0.5.
        const double c0 = y1;
        const double c1 = 0.5 * (y2 - y0);
        const double c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
        const double c3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
        // x stays below 1, since the end point is the first output of the next interval. Factor 2
        // gives x = 0 and 0.5.
        for (int j = 0; j < factor; ++j) {
            const double x = static_cast<double>(j) / factor;
            const double v = ((c3 * x + c2) * x + c1) * x + c0;
            // The curve can overshoot its input and scale can enlarge it, so the value is clamped
            // before it is narrowed.
            output[o++] =
                static_cast<std::int16_t>(std::clamp(std::lround(v * scale), -32768L, 32767L));
        }
    }
    return static_cast<int>(outBytes);
}
