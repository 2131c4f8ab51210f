/*
 * Loads a whole WAV file into memory and then serves it as fixed blocks of 20 ms. Init walks the
 * file's chunks, takes the format from one and the first channel's samples from another, and
 * resets the read position. Get20ms then moves that position forward until the samples run out,
 * after which it yields silence.
 */
#include "Farrowby/WaveRead.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "Anvelle/Logger.h"
#include "os/File.h"

namespace {
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

bool WaveRead::Init(const std::string& path) {
    m_samples.clear();
    m_position = 0;
    m_sampleRate = 0;
    std::string bytes;
    os::ReadRegularFile(path, &bytes);
    const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        QX_LOG("ERROR: %s is not a WAV file", path.c_str());
        return false;
    }
    int channels = 0, bits = 0, format = 0;
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const std::uint32_t size = U32(&file[pos + 4]);
        const size_t body = pos + 8;
        // A chunk that claims more bytes than remain ends the walk; samples already read are kept.
        // The loop condition ensures body is within the file, so the subtraction cannot wrap.
        if (size > file.size() - body) break;
        if (std::memcmp(&file[pos], "fmt ", 4) == 0 && size >= 16) {
            format = U16(&file[body]);
            channels = U16(&file[body + 2]);
            m_sampleRate = static_cast<int>(U32(&file[body + 4]));
            bits = U16(&file[body + 14]);
        } else if (std::memcmp(&file[pos], "data", 4) == 0 && format == 1 && bits == 16 &&
                   channels > 0) {
            // A frame holds one sample per channel: 640 bytes of stereo make 160 frames. The loop
            // below steps over whole frames and so picks the first channel. The format chunk must
            // come earlier, or the data chunk is skipped.
            const size_t frames = size / (2 * channels);
            m_samples.resize(frames);
            for (size_t i = 0; i < frames; ++i)
                m_samples[i] = static_cast<std::int16_t>(U16(&file[body + i * 2 * channels]));
        }
        // Chunks are padded to an even length: one at 12 with 5 bytes has its body at 20, and the
        // next starts at 26.
        pos = body + size + (size & 1);
    }
    // A rate below 50 would make SamplesPer20ms zero, and Get20ms could then never advance.
    if (m_samples.empty() || m_sampleRate < 50) {
        QX_LOG("ERROR: no 16-bit PCM samples in %s", path.c_str());
        m_samples.clear();
        return false;
    }
    return true;
}

// The caller's buffer must hold SamplesPer20ms samples, because the block is always filled. With
// 160 wanted and 60 left, it copies 60, zeroes 100 and returns 60; the next call returns 0.
std::size_t WaveRead::Get20ms(std::int16_t* out) {
    const std::size_t want = SamplesPer20ms();
    const std::size_t take =
        std::min(want, m_samples.size() - std::min(m_position, m_samples.size()));
    std::memcpy(out, m_samples.data() + m_position, take * 2);
    std::memset(out + take, 0, (want - take) * 2);
    m_position += take;
    return take;
}
