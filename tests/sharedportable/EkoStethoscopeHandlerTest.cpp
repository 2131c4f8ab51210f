/*
 * Checks the handler's command strings, its unpacking of audio messages into a 160-sample frame
 * and its upsampling to four times the rate. Output buffers hold a known value beforehand, so that
 * a refused or short write shows up. The upsampler keeps the last samples of a message inside the
 * handler, so the order of calls on one handler matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Farrowby/StethoscopeAudio.h"
#include "sharedportable/EkoStethoscopeHandler.h"

TEST(EkoStethoscopeHandlerTest, CommandTexts) {
    EXPECT_EQ(EkoStethoscopeHandler::BuildStartCommand(3),
              "device -name EkoStethoscope -action start,3");
    EXPECT_EQ(EkoStethoscopeHandler::BuildStartCommand(-2),
              "device -name EkoStethoscope -action start,-2");
    EXPECT_EQ(EkoStethoscopeHandler::BuildSetGainCommand(7),
              "device -name EkoStethoscope -action setGain,7");
    EXPECT_EQ(EkoStethoscopeHandler::BuildStopCommand(),
              "device -name EkoStethoscope -action stop");
    EXPECT_EQ(EkoStethoscopeHandler::BuildSwitchAudioCommand(),
              "device -name EkoStethoscope -action switchaudio");
}

TEST(EkoStethoscopeHandlerTest, UnpackTakesAtMost320BytesAndAlwaysTheId) {
    EkoStethoscopeHandler handler;
    std::int16_t frame[160] = {};
    std::uint32_t id = 0;
    EXPECT_EQ(handler.UnpackAudioMessage(nullptr, frame, 10, id), 0);

    const auto message = FarrowbyAudio::PackRobotAudioMessage(4, {1, -2, 3});
    // The result counts 16-bit samples, not bytes.
    EXPECT_EQ(handler.UnpackAudioMessage(message.data(), frame, message.size(), id), 3);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(frame[1], -2);

    // 161 samples make 322 bytes, just above the 320 that frame can hold.
    const auto tooLong = FarrowbyAudio::PackRobotAudioMessage(9, std::vector<std::int16_t>(161, 5));
    frame[0] = 0;
    EXPECT_EQ(handler.UnpackAudioMessage(tooLong.data(), frame, tooLong.size(), id), 0);
    EXPECT_EQ(id, 9u) << "the id is kept whenever the message unpacked";
    EXPECT_EQ(frame[0], 0) << "nothing copied";

    // Five bytes are too few to unpack; id is cleared first to show that a failed unpack leaves it
    // alone.
    const std::vector<std::uint8_t> cut(message.begin(), message.begin() + 5);
    id = 0;
    EXPECT_EQ(handler.UnpackAudioMessage(cut.data(), frame, cut.size(), id), 0);
    EXPECT_EQ(id, 0u);
}

TEST(EkoStethoscopeHandlerTest, UpsamplingRaisesFourTimesAndCarriesTheTailAcrossMessages) {
    EkoStethoscopeHandler handler;
    std::vector<std::int16_t> out(EkoStethoscopeHandler::kPrebufferBytes / 2, 99);
    const std::vector<std::int16_t> first(80, 1000);
    handler.UpsampleAudioData(reinterpret_cast<const std::uint8_t*>(first.data()), out.data(), 160,
                              4, 1.0);
    // Two samples behind: the lead-in is the silent tail, the last output reaches the input.
    EXPECT_EQ(out[0], 0);
    // 80 input samples give 320 outputs, and index 316 opens the last group of four.
    EXPECT_EQ(out[4 * 79], 1000);
    EXPECT_EQ(out[320], 99) << "160 bytes in, 640 bytes out";

    const std::vector<std::int16_t> second(80, -1000);
    // Needs the same handler as the first call; a new one would start from a silent tail again.
    handler.UpsampleAudioData(reinterpret_cast<const std::uint8_t*>(second.data()), out.data(), 160,
                              4, 1.0);
    EXPECT_EQ(out[0], 1000) << "the previous message's last samples lead in";
    EXPECT_EQ(out[4 * 79], -1000);
}

TEST(EkoStethoscopeHandlerTest, RefusesInputsAboveTheLimit) {
    EkoStethoscopeHandler handler;
    // One byte above the limit; out keeps its 7 because nothing is written.
    std::vector<std::uint8_t> input(EkoStethoscopeHandler::kMaxUpsampleInputBytes + 1, 1);
    std::vector<std::int16_t> out(EkoStethoscopeHandler::kPrebufferBytes / 2, 7);
    handler.UpsampleAudioData(input.data(), out.data(), static_cast<int>(input.size()), 4, 1.0);
    EXPECT_EQ(out[0], 7);
}
