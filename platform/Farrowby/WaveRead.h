#pragma once
// Reads the samples of a PCM WAV file (16-bit; the first channel when there are several) and
// hands them out 20 ms at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class WaveRead {
public:
    // False (logged) when the file cannot be read, is not 16-bit PCM WAV or holds no samples.
    bool Init(const std::string& path);
    int SampleRate() const { return m_sampleRate; }
    std::size_t SampleCount() const { return m_samples.size(); }
    std::size_t Position() const { return m_position; }
    bool AtEnd() const { return m_position >= m_samples.size(); }
    void Rewind() { m_position = 0; }
    // Samples of 20 ms at the file's rate (160 at 8 kHz, 320 bytes); copies what is left and
    // fills the rest with silence. Returns the samples taken from the file.
    std::size_t Get20ms(std::int16_t* out);
    std::size_t SamplesPer20ms() const { return static_cast<std::size_t>(m_sampleRate) / 50; }

private:
    std::vector<std::int16_t> m_samples;
    std::size_t m_position = 0;
    int m_sampleRate = 0;
};
