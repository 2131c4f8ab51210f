/*
 * Checks the stethoscopes' background threads, and the status changes around them, against a test
 * engine whose audio clock the test advances. Robot sound enters through OnAudioMessage, waits in
 * the stethoscope's buffer and leaves it as the render thread queues samples in the engine; a WAV
 * file can take the robot's place. The threads' closing log lines are read after a destructor or
 * StopSession has joined the thread, so those checks need no wait of their own. Robot commands and
 * page calls are recorded and compared as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Stethoscope/EkoStethoscope.h"
#include "apps/Wardmere/Stethoscope/PCPStethoscope.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StethoscopeTestSupport.h"
#include "win32/ThreadPriority.h"

using namespace std::chrono_literals;

namespace {
constexpr auto kWait = 10s;
const char* const kThreadEnd = "Return. Render stethoscope audio thread is shutting down.";

// Waits until at least `expected` samples are queued; false once kWait has passed, so a stalled
// thread fails the test instead of hanging it. More than `expected` passes too, which is why
// callers check the exact number afterwards.
bool SamplesAhead(Farrowby& engine, std::uint32_t expected) {
    return engine.WaitForSamplesAhead([&](std::uint32_t q) { return q >= expected; }, kWait);
}

// The count starts at 0, so a call that leaves it unset reads as an empty queue.
std::uint32_t QueuedSamples(const Farrowby& engine) {
    std::uint32_t samples = 0;
    engine.GetNumSamplesAhead(samples);
    return samples;
}

// Feeds robot audio until the render thread has taken its first bytes (it empties the buffer
// as it starts), then until one second is buffered.
void FeedOneSecond(PCPStethoscope& stethoscope, Farrowby& engine) {
    // Ids run on from 1 through both loops without a gap. A gap would count as a loss and add a
    // concealment frame to the buffer.
    std::uint32_t id = 1;
    // Bounded: 100 attempts of at most 200 ms give up after about 20 seconds, and the caller's own
    // checks then fail.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto message = AudioMessage(id++, 160);
        stethoscope.OnAudioMessage(message.data(), message.size());
        // Filling renders silence every 20 ms once the thread has seen sound.
        if (engine.WaitForSamplesAhead([](std::uint32_t q) { return q > 0; }, 200ms)) break;
    }
    // Each message of 160 samples is doubled to 320, or 640 bytes, so 50 of them make the 32000
    // bytes of one second at 16 kHz.
    while (stethoscope.BufferedBytes() < StethoscopeNonSerial::kRingBytes) {
        const auto message = AudioMessage(id++, 160);
        stethoscope.OnAudioMessage(message.data(), message.size());
    }
}
}  // namespace

// The queue target is 100 ms, which is 1600 samples at 16 kHz. The test plays samples by moving
// the engine's clock and checks that the thread refills exactly what was played, taking it from
// the buffered robot sound.
TEST_F(StethoscopeTest, RenderThreadKeeps100msQueuedAgainstTheEnginesClock) {
    LogCapture log;
    auto stethoscope = std::make_unique<PCPStethoscope>(Context());
    stethoscope->StartSession();
    FeedOneSecond(*stethoscope, engine);

    // Whatever silence the fill queued is played; the thread tops the queue up to 1600.
    engine.AdvanceSecondaryAudioClock(1000000);
    // The large clock step has emptied the queue, so reaching 1600 takes five frames of 320
    // samples from the thread.
    ASSERT_TRUE(SamplesAhead(engine, 1600));
    EXPECT_EQ(QueuedSamples(engine), 1600u);
    // The baseline for the next step. It is taken with the queue full, when the thread has nothing
    // to add until the clock moves again.
    const std::size_t held = stethoscope->BufferedBytes();
    EXPECT_LT(held, StethoscopeNonSerial::kRingBytes);

    // 1600 - 640 leaves 960 queued. Two frames of 320 samples bring it back to 1600, and at 2
    // bytes a sample they take 1280 bytes from the buffer.
    engine.AdvanceSecondaryAudioClock(640);  // 40 ms played
    ASSERT_TRUE(SamplesAhead(engine, 1600));
    EXPECT_EQ(QueuedSamples(engine), 1600u);
    EXPECT_EQ(held - stethoscope->BufferedBytes(), 1280u) << "two frames for 40 ms";
    EXPECT_FALSE(engine.CallsNamed("StartRenderingDelayedVideo").empty());
    // The refills must go to the one rendering that is already running; a second start would show
    // here as a count of 2.
    EXPECT_EQ(engine.CallsNamed("StartSecondaryAudioRendering").size(), 1u);

    // Destroyed while it renders: the thread has ended when the destructor returns.
    stethoscope.reset();
    EXPECT_TRUE(log.Contains(kThreadEnd));
    EXPECT_EQ(GallwentTestControl::SentLines().back(), "device -name PCPStethoscope -action stop");
}

// IsReady moves the status to UNAVAILABLE while the render thread still runs, so the status alone
// cannot tell whether there is a thread to join. A destructor that went by the status would leave
// the thread running on a destroyed object.
TEST_F(StethoscopeTest, AThreadLeftRunningByAStatusChangeIsJoinedByTheDestructor) {
    LogCapture log;
    SimulateThreadPriorityRefused(true);
    {
        EkoStethoscope stethoscope(Context());
        stethoscope.StartSession();
        // Checked without waiting: the refusal must be logged by the time StartSession returns,
        // and the session goes on without the priority.
        EXPECT_TRUE(log.Contains("Failed to set priority on thread."));
        engine.SimulatePacketReceptionBegun(false);
        EXPECT_FALSE(stethoscope.IsReady(true));
        EXPECT_EQ(stethoscope.Status(), Stethoscope::UNAVAILABLE);
    }
    // Set back by hand. The block above uses only EXPECT checks, which do not leave the test, so a
    // failed check there still gets here.
    SimulateThreadPriorityRefused(false);
    EXPECT_TRUE(log.Contains("Return. Stopping thread due to exit event received"));
}

TEST_F(StethoscopeTest, EkoSessionSaysItIsOnWithItsFirstSound) {
    EkoStethoscope stethoscope(Context());
    stethoscope.StartSession();
    const auto message = AudioMessage(1, 80);
    stethoscope.OnAudioMessage(message.data(), message.size());
    EXPECT_EQ(page.Count("setStethoscopeAudioRendering(true);"), 1);
    // The status text is the last page call, so it comes after the call that turns rendering on.
    EXPECT_EQ(page.Calls().back(),
              "setStethoscopeStatusText(\"Stethoscope is on. Microphone on the Morvessa Vuradi "
              "Device is off. Press stop to speak with your party.\", true, false);");
    stethoscope.OnAudioMessage(message.data(), message.size());
    EXPECT_EQ(page.Count("setStethoscopeAudioRendering(true);"), 1) << "once per session";
}

TEST_F(StethoscopeTest, HandsetOnMakesTheStethoscopeUnavailableAndOffReadyAgain) {
    PCPStethoscope stethoscope(Context());
    ASSERT_TRUE(stethoscope.Initialize());
    g_handsetState->Set(HandsetState::kOn);
    EXPECT_EQ(stethoscope.Status(), Stethoscope::UNAVAILABLE);
    EXPECT_EQ(page.Calls().back(),
              "$('#pcplittmannstethoscopebutton').prop('disabled', true).addClass('disabled')");

    // Handset off is only half of the condition. With packet reception off the status stays
    // UNAVAILABLE; the same value set again after reception has begun gives IDLE.
    engine.SimulatePacketReceptionBegun(false);
    g_handsetState->Set(HandsetState::kOff);
    EXPECT_EQ(stethoscope.Status(), Stethoscope::UNAVAILABLE) << "the engine is not ready";
    engine.SimulatePacketReceptionBegun(true);
    g_handsetState->Set(HandsetState::kOff);
    EXPECT_EQ(stethoscope.Status(), Stethoscope::IDLE);
    EXPECT_EQ(page.Calls().back(),
              "$('#pcplittmannstethoscopebutton').prop('disabled', false).removeClass('disabled')");

    stethoscope.StartSession();
    // Losing availability in a session must also send the robot its stop line, or it would go on
    // sending sound.
    stethoscope.SetAvailable(false);
    EXPECT_EQ(stethoscope.Status(), Stethoscope::UNAVAILABLE) << "stopped, then unavailable";
    EXPECT_EQ(GallwentTestControl::SentLines().back(), "device -name PCPStethoscope -action stop");
}

TEST_F(StethoscopeTest, PcpWavFileReplacesTheRobotsSound) {
    LogCapture log;
    std::vector<std::int16_t> samples(400);
    // A rising ramp: every sample differs, so a lost, repeated or swapped frame shows in the
    // comparison. The largest value, 399 * 50 = 19950, fits in 16 bits.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 50);
    const auto wav = root.Path() / "heart.wav";
    WriteWavFile(wav, 8000, samples);
    const auto mainIni = IniUtils::IniFile::GetVIXAIniPath();
    IniUtils::WriteValue(mainIni, "PCPStethoscope", "DoWAVPlay", 1);
    IniUtils::WriteValue(mainIni, "PCPStethoscope", "WAVFile", wav.string());
    SetVideoSetup("RawStethoscopeAudioToFile", 1);
    {
        PCPStethoscope stethoscope(Context());
        EXPECT_TRUE(PCPStethoscope::WavPlayEnabled());
        const auto message = AudioMessage(1, 160);
        stethoscope.OnAudioMessage(message.data(), message.size());
        EXPECT_EQ(stethoscope.BufferedBytes(), 0u) << "robot sound is ignored";

        stethoscope.StartSession();
        EXPECT_EQ(GallwentTestControl::SentLines().back(),
                  "device -name PCPStethoscope -action start,2,0");
        // Wait for the first rendered sound before stopping; an immediate stop could leave the
        // dump without a whole frame.
        ASSERT_TRUE(page.WaitForCall("setStethoscopeAudioRendering(true);", kWait));
        stethoscope.StopSession(false);
    }
    EXPECT_FALSE(log.Contains("Failed to read wave file."));
    // The dump is read after the block has destroyed the stethoscope, so its thread no longer
    // writes to it. The file is plain 16-bit samples with no header.
    std::vector<std::int16_t> dumped;
    for (const auto& entry : std::filesystem::directory_iterator(QxPaths::PathStr(8, false)))
        if (entry.path().filename().string().rfind("StethoscopeRawAudio-", 0) == 0) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            dumped.assign(reinterpret_cast<const std::int16_t*>(bytes.data()),
                          reinterpret_cast<const std::int16_t*>(bytes.data() + bytes.size()));
        }
    // 20 ms (160 samples) per frame, in the file's order.
    ASSERT_GE(dumped.size(), 160u);
    EXPECT_EQ(dumped.size() % 160, 0u);
    // 400 samples are two and a half frames. If a third frame was dumped, the dump holds 480, and
    // the 80 beyond the file's end are left out of the comparison.
    const std::size_t compared = std::min<std::size_t>(dumped.size(), samples.size());
    EXPECT_EQ(std::vector<std::int16_t>(dumped.begin(), dumped.begin() + compared),
              std::vector<std::int16_t>(samples.begin(), samples.begin() + compared));

    IniUtils::WriteValue(mainIni, "PCPStethoscope", "WAVFile", (root.Path() / "none.wav").string());
    {
        PCPStethoscope stethoscope(Context());
        stethoscope.StartSession();
        stethoscope.StopSession(false);  // joins the WAV thread
    }
    EXPECT_TRUE(log.Contains("Failed to read wave file."));

    // DoWAVPlay still holds 1 here, so that setting alone does not enable WAV play.
    IniUtils::WriteValue(mainIni, "PCPStethoscope", "WAVFile", std::string());
    PCPStethoscope off(Context());
    EXPECT_FALSE(PCPStethoscope::WavPlayEnabled());
}
