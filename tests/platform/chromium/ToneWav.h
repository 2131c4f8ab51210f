#pragma once
// A media file the test pages play, made in memory.

#include <cstdint>
#include <string>

namespace chromium_harness {

// 30 s of a 440 Hz tone, 16-bit mono PCM at 44.1 kHz (about 2.6 MB).
inline const std::string& ToneWav() {
    static const std::string wav = [] {
        const uint32_t rate = 44100, seconds = 30, samples = rate * seconds, dataSize = samples * 2;
        std::string out;
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
        };
        auto put16 = [&](uint16_t v) {
            for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
        };
        out += "RIFF";
        put32(36 + dataSize);
        out += "WAVEfmt ";
        put32(16);
        put16(1);
        put16(1);
        put32(rate);
        put32(rate * 2);
        put16(2);
        put16(16);
        out += "data";
        put32(dataSize);
        for (uint32_t i = 0; i < samples; ++i)
            put16(static_cast<uint16_t>((i % 100) < 50 ? 3000 : -3000));
        return out;
    }();
    return wav;
}

}  // namespace chromium_harness
