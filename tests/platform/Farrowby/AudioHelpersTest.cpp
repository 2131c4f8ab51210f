/*
 * Checks the audio helpers on small buffers whose results can be worked out by hand: message
 * packing, fading between frames, upsampling, WAV reading and the choice of a capture device.
 * Packing and unpacking are tested against each other, while the other parts are compared with
 * fixed numbers. The device list is kept by AudioUtil between calls, so it has to be set before
 * the default is checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Farrowby/AudioUtil.h"
#include "Farrowby/StethoscopeAudio.h"
#include "Farrowby/WaveRead.h"

TEST(StethoscopeAudio, UnpacksWhatThePackerWrites) {
    const std::vector<std::int16_t> samples = {1, -2, 300, -32768};
    const auto message = FarrowbyAudio::PackRobotAudioMessage(0x01020304, samples);
    std::size_t bytes = 0;
    std::uint32_t id = 0;
    const std::int16_t* payload =
        PCPStetAudioMessage::UnpackAudioMessage(message.data(), message.size(), bytes, id);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(id, 0x01020304u);
    // The length is in bytes, so four 16-bit samples give 8.
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(std::vector<std::int16_t>(payload, payload + 4), samples);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    // The header still claims the full payload while the data is one byte shorter.
    std::vector<std::uint8_t> truncated = message;
    truncated.pop_back();
    std::vector<std::uint8_t> odd = FarrowbyAudio::PackRobotAudioMessage(7, {5});
    // The length follows the four-byte id. A length of 1 cannot hold a whole 16-bit sample, so the
    // message is refused even though two payload bytes are present.
    odd[4] = 1;  // one byte claimed
    const Case bad[] = {
        {"header only part", {1, 2, 3}}, {"truncated payload", truncated}, {"odd count", odd}};
    for (const auto& c : bad)
        EXPECT_EQ(BluetoothStethoscopeAudioMessage::UnpackAudioMessage(c.data.data(), c.data.size(),
                                                                       bytes, id),
                  nullptr)
            << c.what;
    EXPECT_EQ(PCPStetAudioMessage::UnpackAudioMessage(nullptr, 10, bytes, id), nullptr);
}

TEST(StethoscopeAudio, ConcealmentFadesFromTheStoredFrameIntoTheNewOne) {
    const std::int16_t stored[5] = {1000, 1000, 1000, 1000, 1000};
    const std::int16_t current[5] = {0, 0, 0, 0, 0};
    std::int16_t out[5] = {};
    // The weight moves evenly from the stored frame to the new one, reaching it fully at the last
    // sample. Five samples make four steps, so the second is 1000 * 3/4 = 750.
    StethoscopeUtil::MakePLCAudio_HighSpeedFadeInFadeOut(out, stored, current, 5);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 5),
              (std::vector<std::int16_t>{1000, 750, 500, 250, 0}));
    std::int16_t untouched[1] = {42};
    StethoscopeUtil::MakePLCAudio_HighSpeedFadeInFadeOut(untouched, stored, current, 0);
    EXPECT_EQ(untouched[0], 42);
}

TEST(StethoscopeAudio, HermiteUpsamplingKeepsLinesAndChecksItsOutput) {
    // [before][2 carried over][4 new]: a straight line must stay straight.
    std::vector<std::int16_t> buffer = {0, 100, 200, 300, 400, 500, 600};
    std::vector<std::int16_t> out(16);
    // The input starts one sample into the buffer because the four-point curve also reads the
    // sample before it. The 8 bytes count only the four new samples, which at factor 4 give 16
    // samples or 32 bytes. Output starts at the first carried-over sample, 100, and ends at 100 +
    // 25 * 15 = 475, whose curve reaches ahead to the 600.
    const int written = AudioInterpolation::Hermite4pt3rdOrderInterpolation(
        buffer.data() + 1, 8, out.data(), static_cast<int>(out.size() * 2), 4, 1.0);
    ASSERT_EQ(written, 32);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], 100 + 25 * i) << i;  // lags two samples

    // One byte less than the 32 needed fails the whole call instead of giving a shorter result.
    EXPECT_EQ(AudioInterpolation::Hermite4pt3rdOrderInterpolation(buffer.data() + 1, 8, out.data(),
                                                                  31, 4, 1.0),
              -1);
    // Seven bytes are not a whole number of 16-bit samples.
    EXPECT_EQ(AudioInterpolation::Hermite4pt3rdOrderInterpolation(buffer.data() + 1, 7, out.data(),
                                                                  64, 4, 1.0),
              -1);
    EXPECT_EQ(
        AudioInterpolation::Hermite4pt3rdOrderInterpolation(nullptr, 8, out.data(), 64, 4, 1.0),
        -1);

    // Two new samples at factor 2 give four, or 8 bytes. Scaling 30000 by 2 gives 60000, which
    // does not fit 16 bits and must stop at 32767 instead of wrapping to a negative value.
    std::vector<std::int16_t> loud = {30000, 30000, 30000, 30000, 30000};
    ASSERT_EQ(AudioInterpolation::Hermite4pt3rdOrderInterpolation(loud.data() + 1, 4, out.data(),
                                                                  32, 2, 2.0),
              8);
    EXPECT_EQ(out[0], 32767);  // scaled and clamped
}

namespace {
// Writes a 16-bit PCM file with the samples in the first channel and -1 in the others, so a reader
// that mixes or confuses channels gives wrong values. Numbers are written in the host's byte
// order, which must be little-endian as WAV requires.
void WriteWav(const std::filesystem::path& path, int rate, int channels,
              const std::vector<std::int16_t>& frames) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames.size() * 2 * channels);
    out.write("RIFF", 4);
    u32(36 + 8 + dataBytes);
    out.write("WAVE", 4);
    out.write("LIST", 4);
    u32(4);
    out.write("INFO", 4);  // a chunk to skip
    out.write("fmt ", 4);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * 2 * channels);
    u16(2 * channels);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::int16_t s : frames)
        for (int c = 0; c < channels; ++c) u16(static_cast<std::uint16_t>(c == 0 ? s : -1));
}
}  // namespace

TEST(WaveRead, HandsOut20MillisecondsAndPadsTheEnd) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("waveread-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::int16_t> frames(200);
    for (int i = 0; i < 200; ++i) frames[i] = static_cast<std::int16_t>(i);
    WriteWav(dir / "steth.wav", 8000, 2, frames);

    WaveRead wav;
    ASSERT_TRUE(wav.Init((dir / "steth.wav").string()));
    EXPECT_EQ(wav.SampleCount(), 200u);
    std::int16_t block[160];
    // At 8000 Hz, 20 ms are 160 samples. The 200 frames therefore give one full block and then 40,
    // so block[39] is sample 160 + 39 = 199 and zeros follow it.
    EXPECT_EQ(wav.Get20ms(block), 160u);
    EXPECT_EQ(block[159], 159);  // first channel only
    EXPECT_EQ(wav.Get20ms(block), 40u);
    EXPECT_EQ(block[39], 199);
    EXPECT_EQ(block[40], 0);
    EXPECT_TRUE(wav.AtEnd());
    wav.Rewind();
    EXPECT_EQ(wav.Position(), 0u);

    // The RIFF and WAVE marks alone are not enough, as there is no format or data chunk.
    std::ofstream(dir / "empty.wav") << "RIFF....WAVE";
    EXPECT_FALSE(wav.Init((dir / "empty.wav").string()));
    EXPECT_FALSE(wav.Init((dir / "missing.wav").string()));
    std::filesystem::remove_all(dir);
}

TEST(AudioUtil, ExcludedDevicesAndTheDefaultCaptureDevice) {
    struct Case {
        const char* name;
        bool excluded;
    };
    // Upper and lower case are treated alike, and an empty name is not excluded.
    const Case cases[] = {{"Monitor of Built-in Audio", true},
                          {"VIRTUAL cable", true},
                          {"Loopback PCM", true},
                          {"USB Microphone", false},
                          {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioUtil::IsDeviceInExcludedList(c.name), c.excluded) << c.name;

    // The default, index 0, is an excluded monitor, so the check moves it to the microphone at
    // index 1. The second list has no usable device to move to, so the check fails.
    AudioUtil::SetCaptureDevices({"Monitor of Speakers", "USB Microphone"}, 0);
    EXPECT_TRUE(AudioUtil::CheckAndCorrectDefaultAudioCaptureDevice());
    EXPECT_EQ(AudioUtil::GetDefaultCaptureDevice(), 1);
    AudioUtil::SetCaptureDevices({"Virtual Mic"}, 0);
    EXPECT_FALSE(AudioUtil::CheckAndCorrectDefaultAudioCaptureDevice());
}
