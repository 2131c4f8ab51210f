/*
 * Drives a Farrowby object directly and checks that calls are kept in order as a name with textual
 * arguments, that out-of-range values are refused, and that audio travels from raw bytes to played
 * samples. On the audio path, StuffAudioFrames cuts a buffer into AudioFrame records,
 * ReceiveSecondaryAudioFrames queues them and rendering drains the queue. The object has to be
 * marked initialised before it reports the samples ahead, and playback is waited for rather than
 * stepped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Farrowby/Farrowby.h"
#include "tests/support/Deadline.h"

TEST(Farrowby, RecordsCallsWithArgumentsAndHoldsWhatIsReadBack) {
    Farrowby f;
    f.SetMicrophoneMute(true);
    f.SetCameraZoom(2.5, true, false);
    f.VideoWindowSizeOverride(RECT{0, 0, 640, 480}, RECT{1, 2, 3, 4});
    f.SetSoundCapVuPowerDb(-12.5f);
    f.ChildViewMouseHandler(true, 2, 0.25, 0.5, 16);
    f.SetLocalVideoMute(true);
    f.SetRemoteVolume(66);
    f.DisableMouseMove(true);

    // Arguments are compared as text: a RECT as its four numbers joined by commas, a fraction
    // without trailing zeros. The fractions used here are exact in binary, so no rounding digits
    // can appear.
    const std::vector<FarrowbyCall> expected = {
        {"SetMicrophoneMute", {"true"}},
        {"SetCameraZoom", {"2.5", "true", "false"}},
        {"VideoWindowSizeOverride", {"0,0,640,480", "1,2,3,4"}},
        {"SetSoundCapVuPowerDb", {"-12.5"}},
        {"ChildViewMouseHandler", {"true", "2", "0.25", "0.5", "16"}},
        {"SetLocalVideoMute", {"true"}},
        {"SetRemoteVolume", {"66"}},
        {"DisableMouseMove", {"true"}},
    };
    EXPECT_EQ(f.Calls(), expected);
    EXPECT_TRUE(f.GetLocalVideoMute());
    EXPECT_EQ(f.GetRemoteVolume(), 66);
    EXPECT_FALSE(f.AllowMouseMove(false));
    f.ResetRemoteVolume();
    EXPECT_EQ(f.GetRemoteVolume(), 50);
    EXPECT_EQ(f.CallsNamed("ResetRemoteVolume").size(), 1u);
    f.ClearCalls();
    EXPECT_TRUE(f.Calls().empty());
}

TEST(Farrowby, RefusesValuesOutOfRange) {
    LogCapture log;
    Farrowby f;
    // 4 and -1 are each refused with a log line and leave no recorded call, so only 3 remains.
    f.StartRelativePanTilt(4);
    f.StartRelativePanTilt(-1);
    f.StartRelativePanTilt(3);
    EXPECT_EQ(f.CallsNamed("StartRelativePanTilt"),
              (std::vector<FarrowbyCall>{{"StartRelativePanTilt", {"3"}}}));
    EXPECT_EQ(log.Count("direction"), 2u);

    EXPECT_FALSE(f.SetApplicationSpeakerVolumePercentage(101));
    EXPECT_TRUE(f.SetApplicationSpeakerVolumePercentage(40));
    EXPECT_EQ(f.GetApplicationSpeakerVolumePercentage(), 40);
}

TEST(Farrowby, StuffAudioFramesSplitsIntoRecords) {
    std::vector<std::uint8_t> pcm(640);
    // The ramp repeats after 256 bytes, so a record's first byte shows where it was cut: offset 0
    // gives 0, offset 320 gives 320 - 256 = 64.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i);
    auto records = [](size_t n, size_t cap) {
        std::vector<AudioFrame> r(n);
        for (auto& f : r) f.data.resize(cap);
        return r;
    };
    struct Case {
        size_t records, capacity;
        const void* data;
        std::uint32_t length;
        int frames;
        int expected;
    };
    const Case cases[] = {
        {400, 640, pcm.data(), 640, 1, 1}, {400, 640, pcm.data(), 640, 2, 2},
        {1, 640, pcm.data(), 640, 2, 0},    // more frames than records
        {400, 320, pcm.data(), 640, 1, 0},  // frame does not fit its record
        {400, 640, nullptr, 640, 1, 0},    {400, 640, pcm.data(), 0, 1, 0},
        {400, 640, pcm.data(), 640, 3, 0},  // does not split evenly
    };
    for (const auto& c : cases) {
        auto r = records(c.records, c.capacity);
        EXPECT_EQ(Farrowby::StuffAudioFrames(r, c.data, c.length, c.frames, 1000), c.expected)
            << c.records << "/" << c.capacity << "/" << c.length << "/" << c.frames;
    }
    // Two frames share 640 bytes, 320 each. At two bytes a sample that is 160 samples, so the
    // second timestamp is 1000 + 160.
    auto r = records(2, 640);
    ASSERT_EQ(Farrowby::StuffAudioFrames(r, pcm.data(), 640, 2, 1000), 2);
    EXPECT_EQ(r[1].size, 320u);
    EXPECT_EQ(r[1].timestamp, 1160u);  // 160 samples after the first
    EXPECT_EQ(r[1].data[0], 64);       // byte 320 of the input (wrapped to a byte)
}

TEST(Farrowby, SecondaryAudioQueueIsPlayedWhileRendering) {
    Farrowby f;
    std::uint32_t ahead = 0;
    EXPECT_FALSE(f.GetNumSamplesAhead(ahead));  // not initialised
    f.SimulateInitialized(true);

    std::vector<AudioFrame> records(400);
    for (auto& r : records) r.data.resize(640);
    std::vector<std::uint8_t> pcm(640, 1);
    for (int i = 0; i < 5; ++i) {
        // 640 bytes are 320 samples, so each timestamp starts where the last frame ended and five
        // frames queue 1600. The same first record is refilled each round, yet the first queued
        // sample stays 5000.
        ASSERT_EQ(Farrowby::StuffAudioFrames(records, pcm.data(), 640, 1, 5000 + i * 320), 1);
        f.ReceiveSecondaryAudioFrames(records, 1);
    }
    ASSERT_TRUE(f.GetNumSamplesAhead(ahead));
    EXPECT_EQ(ahead, 1600u);
    EXPECT_EQ(f.GetFirstStethoscopeAudioSample(), 5000u);

    f.StartSecondaryAudioRendering();
    // Playback advances while the test polls. The exact check below catches both a timeout and
    // playing past the 1600 queued samples.
    testing_support::WaitUntil([&] { return f.PlayedSampleCount() >= 1600; },
                               std::chrono::seconds(5));
    EXPECT_EQ(f.PlayedSampleCount(), 1600u);
    ASSERT_TRUE(f.GetNumSamplesAhead(ahead));
    EXPECT_EQ(ahead, 0u);
    EXPECT_EQ(f.GetFirstStethoscopeAudioSample(), 0u);
    f.StopSecondaryAudioRendering();

    f.ShutDown(false);
    EXPECT_FALSE(f.IsInitialized());
    EXPECT_EQ(f.CallsNamed("ShutDown"), (std::vector<FarrowbyCall>{{"ShutDown", {"false"}}}));
}
