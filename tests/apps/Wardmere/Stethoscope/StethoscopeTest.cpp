/*
 * Checks the stethoscopes' ring buffer, factory, volumes, status texts, upsampling and loss
 * handling by exact values. A robot message passes the length and id checks, is upsampled and
 * lands in the ring in 640-byte frames, so BufferedBytes shows what was accepted, dropped or
 * concealed. The loss tests start no session, so nothing takes sound out meanwhile and the counts
 * are exact. Session calls become robot lines and page calls, recorded in order and compared as
 * whole strings.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/Stethoscope/EkoStethoscope.h"
#include "apps/Wardmere/Stethoscope/PCPStethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeCircularBuffer.h"
#include "apps/Wardmere/Stethoscope/StethoscopeFactory.h"
#include "apps/Wardmere/Stethoscope/StethoscopeState.h"
#include "tests/apps/Wardmere/StethoscopeTestSupport.h"

using namespace std::chrono_literals;

namespace {
constexpr auto kWait = 10s;
const char* const kOnText =
    "setStethoscopeStatusText(\"Stethoscope is on. Microphone on the Morvessa Vuradi Device is "
    "off. Press stop to speak with your party.\", true, false);";
const char* const kOffText = "setStethoscopeStatusText(\"Stethoscope is off.\", false, false);";
}  // namespace

// ---- ring buffer ----

TEST(StethoscopeCircularBufferTest, KeepsWhatFitsAndReadsWhatIsHeld) {
    StethoscopeCircularBuffer ring(32000);
    std::vector<std::uint8_t> bytes(32000);
    // Neighbouring bytes differ and the pattern repeats only every 256 bytes, so a read that is
    // off by a few bytes is noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> out(32000);

    ASSERT_EQ(ring.write(bytes.data(), 31400), 31400u);
    EXPECT_EQ(ring.write(bytes.data(), 700), 600u) << "600 free: the last 100 bytes are dropped";
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.write(bytes.data(), 1), 0u);

    // Takes the 31400 bytes of the first write and 100 of the second; 500 of the 600 kept bytes
    // remain.
    ASSERT_EQ(ring.read(out.data(), 31500), 31500u);
    EXPECT_EQ(ring.size(), 500u);
    EXPECT_EQ(ring.read(out.data(), 640), 500u) << "500 held: a read of 640 returns 500";
    // The last read began at index 100 of the second write, so its last byte, out[499], is
    // bytes[100 + 499].
    EXPECT_EQ(out[499], bytes[599]);
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.read(out.data(), 640), 0u);
}

TEST(StethoscopeCircularBufferTest, PiecesAroundTheEndOfTheArray) {
    StethoscopeCircularBuffer ring(10);
    std::uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ring.write(bytes, 6);
    std::uint8_t sink[10];
    ring.read(sink, 6);  // positions at 6
    std::uint8_t *first = nullptr, *second = nullptr;
    std::size_t firstLength = 0, secondLength = 0;
    // From position 6 of 10, four bytes fill indexes 6 to 9 and need no second piece. Five bytes
    // need index 0 as well, hence 4 + 1 below. Asking for the pointers does not move the write
    // position: the second request starts at 6 again, and a read still finds nothing held.
    ASSERT_TRUE(ring.GetWritePointers(4, &first, &firstLength, &second, &secondLength));
    EXPECT_EQ(firstLength, 4u) << "ending exactly at the end: one piece";
    EXPECT_EQ(second, nullptr);
    ASSERT_TRUE(ring.GetWritePointers(5, &first, &firstLength, &second, &secondLength));
    EXPECT_EQ(firstLength, 4u);
    EXPECT_EQ(secondLength, 1u);
    EXPECT_FALSE(ring.GetReadPointers(3, &first, &firstLength, &second, &secondLength))
        << "nothing held";

    // Seven bytes from position 6 occupy 6 to 9 and then 0 to 2; the read must join both pieces in
    // the order written.
    EXPECT_EQ(ring.write(bytes, 7), 7u);
    EXPECT_EQ(ring.read(sink, 10), 7u);
    EXPECT_EQ(std::vector<std::uint8_t>(sink, sink + 7),
              (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6}));
}

// ---- factory and shared state ----

TEST_F(StethoscopeTest, FactoryMakesByTypeReplacesAndKeepsTheLastName) {
    LogCapture log;
    SetVideoSetup("PCPStethoscopeVolume", 40);
    auto first = StethoscopeFactory::CreateStethoscope(1, Context());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Kind(), 1);
    EXPECT_EQ(StethoscopeFactory::GetStethoscopeName(), "PCPStethoscope");
    std::weak_ptr<Stethoscope> firstWeak = first;
    // Drops the test's own reference, so the factory's is the last one and the next creation
    // really destroys the object.
    first.reset();

    // A marker in the setting: if the first stethoscope did not save its volume when destroyed, 41
    // would still be there. It was created with 40, so 40 must come back.
    SetVideoSetup("PCPStethoscopeVolume", 41);
    auto second = StethoscopeFactory::CreateStethoscope(1, Context());
    EXPECT_TRUE(firstWeak.expired()) << "the second creation replaced and destroyed the first";
    EXPECT_EQ(VideoSetup("PCPStethoscopeVolume"), "40") << "the first wrote its volume";

    // An unknown type keeps the current stethoscope but still changes the name, so the name need
    // not match the object held.
    EXPECT_EQ(StethoscopeFactory::CreateStethoscope(7, Context()), second)
        << "unknown type: unchanged";
    EXPECT_TRUE(log.Contains("WARNING: Unhandled stethoscope type: 7!"));
    EXPECT_EQ(StethoscopeFactory::GetStethoscopeName(), "Unknown");

    EXPECT_EQ(StethoscopeFactory::CreateStethoscope(2, Context())->Kind(), 2);
    second.reset();
    StethoscopeFactory::ReleaseStethoscope();
    EXPECT_FALSE(CurrentStethoscope());
    EXPECT_EQ(StethoscopeFactory::GetStethoscopeName(), "EkoStethoscope")
        << "the name outlives the stethoscope";
}

// Two volumes are kept, one for normal audio and one for the stethoscope, and the session decides
// which one the engine gets. Here the local volume goes from 50 to 30 and the stethoscope's from
// 50 to 80; starting and stopping a session switches between them.
TEST_F(StethoscopeTest, VolumeOfEachModeIsRememberedAndSaved) {
    LogCapture log;
    {
        PCPStethoscope stethoscope(Context());
        EXPECT_EQ(page.Count("setStethoscopeDefaultVolume(50);"), 1);
        stethoscope.ChangeVolume(50, false);
        EXPECT_TRUE(log.Contains("No volume change."));

        stethoscope.ChangeVolume(30, false);  // outside a session: the local volume
        EXPECT_EQ(engine.GetApplicationSpeakerVolumePercentage(), 30);
        stethoscope.StartSession();
        EXPECT_EQ(engine.GetApplicationSpeakerVolumePercentage(), 50);
        // The new value is kept and shown on the page, but the engine stays at 50 until the next
        // session starts and applies 80.
        stethoscope.ChangeVolume(80, true);  // from the video program: the page follows
        EXPECT_EQ(engine.GetApplicationSpeakerVolumePercentage(), 50);
        EXPECT_EQ(page.Calls().back(), "setStethoscopeDefaultVolume(80);");
        stethoscope.StopSession(false);
        EXPECT_EQ(engine.GetApplicationSpeakerVolumePercentage(), 30);
        stethoscope.StartSession();
        EXPECT_EQ(engine.GetApplicationSpeakerVolumePercentage(), 80);
    }
    EXPECT_EQ(VideoSetup("PCPStethoscopeVolume"), "80")
        << "the destructor stopped the session and saved the stethoscope volume";
}

TEST_F(StethoscopeTest, StatusTextsAreEscapedLiteralsWithLineBreaksShownAsBR) {
    PCPStethoscope stethoscope(Context());
    // The text ends up inside a script call. CR LF and a lone LF each become one BR, while the
    // quote and each < are escaped, so the text can close neither the string nor the script
    // element.
    ShowStethoscopeStatusText(page.Outputs(), "a\r\nb\nc\rd\"</script>", false, true);
    EXPECT_EQ(page.Calls().back(),
              "setStethoscopeStatusText(\"a\\u003CBR>b\\u003CBR>c\\rd\\\"\\u003C/script>\", "
              "false, true);")
        << "a lone CR stays; the literal cannot end early";
}

// ---- PCP stethoscope ----

TEST(PCPUpsamplerTest, DoublesTheRateTwoSamplesBehind) {
    std::array<std::int16_t, 3> history{};
    const std::int16_t input[4] = {0, 16384, 16384, 0};
    std::int16_t out[8] = {};
    PCPStethoscope::Upsample(input, 4, out, history);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 8),
              (std::vector<std::int16_t>{0, 0, 0, -1024, 0, 8192, 16384, 18432}));
    EXPECT_EQ(history, (std::array<std::int16_t, 3>{16384, 16384, 0}));

    const std::int16_t loud[4] = {32767, 32767, 32767, 32767};
    // The jump from -32768 to 32767 makes the filter overshoot: out[3] works out at about 36862,
    // which would wrap to a negative sample without the clamp.
    history = {-32768, -32768, 32767};
    PCPStethoscope::Upsample(loud, 4, out, history);
    EXPECT_EQ(out[3], 32767) << "clamped to 16 bits";
}

TEST_F(StethoscopeTest, PcpRobotLinesFollowTheFilterAndTheSession) {
    PCPStethoscope stethoscope(Context());
    stethoscope.StartSession();
    EXPECT_EQ(page.Calls().back(), kOnText);
    EXPECT_EQ(Jandrel::PostedMessages().front(), (JandrelMessage{46, 1}));
    stethoscope.StopSession(false);
    EXPECT_EQ(page.Count(kOffText), 1);
    EXPECT_EQ(g_stethoscopeState->Value(), 2);

    // The filter chosen outside a session is sent at once and also remembered: the next start line
    // carries 1 where the first carried 2.
    stethoscope.SelectBellFilter();  // without a session
    stethoscope.OnStartStop();
    stethoscope.OnStartStop();
    // The expected list ends with a single stop for the second session, so this call must not send
    // another.
    stethoscope.StopSession(true);  // already stopped: nothing
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"device -name PCPStethoscope -action start,2,0",
                                        "device -name PCPStethoscope -action stop",
                                        "device -name PCPStethoscope -action setfilter,1",
                                        "device -name PCPStethoscope -action start,1,0",
                                        "device -name PCPStethoscope -action stop"}));
}

TEST_F(StethoscopeTest, PcpLostMessagesAreConcealedWithOneFrame) {
    LogCapture log;
    PCPStethoscope stethoscope(Context());
    std::vector<std::size_t> buffered;
    // A gap adds one concealment frame whatever its length: 7 after 0 misses six messages and
    // still gives 640 + 640 = 1280. Then 8 adds 640, and 10 adds 1280 again.
    for (std::uint32_t id : {7u, 8u, 10u}) {
        const auto message = AudioMessage(id, 160);
        stethoscope.OnAudioMessage(message.data(), message.size());
        buffered.push_back(stethoscope.BufferedBytes());
    }
    // 7 follows the initial id 0 (a loss too); 8 follows 7; 10 misses 9.
    EXPECT_EQ(buffered, (std::vector<std::size_t>{1280, 1920, 3200}));
    EXPECT_EQ(log.Count("Detected loss. Last_Message_ID: 8, Current_Message_ID: 10"), 1u);
    EXPECT_EQ(log.Count("Detected loss."), 2u);
    EXPECT_EQ(Count(Jandrel::BlueBoxMessages(), 9), 2);
}

TEST_F(StethoscopeTest, PcpIdsOfZeroAreNoLossAndOddFramesAreDropped) {
    LogCapture log;
    PCPStethoscope stethoscope(Context());
    for (std::uint32_t id : {0u, 0u}) {
        const auto message = AudioMessage(id, 160);
        stethoscope.OnAudioMessage(message.data(), message.size());
    }
    EXPECT_EQ(log.Count("Detected loss."), 0u);
    // 100 samples become 200, or 400 bytes, which is not a whole number of 640-byte frames, so
    // nothing is added to the 1280 held. The id counts all the same: the loss logged for 5 names 1
    // as the last one.
    const auto odd = AudioMessage(1, 100);  // 200 bytes
    stethoscope.OnAudioMessage(odd.data(), odd.size());
    EXPECT_EQ(stethoscope.BufferedBytes(), 1280u);
    EXPECT_TRUE(log.Contains("ERROR: Upsampled audio length is not an integer multiple"));
    const auto five = AudioMessage(5, 160);
    stethoscope.OnAudioMessage(five.data(), five.size());
    EXPECT_TRUE(log.Contains("Detected loss. Last_Message_ID: 1, Current_Message_ID: 5"));
}

// ---- Bluetooth stethoscope ----

TEST_F(StethoscopeTest, EkoRobotLinesSwitchAudioAndStopAtSessionEnd) {
    EkoStethoscope stethoscope(Context());
    stethoscope.SetGain(3);
    stethoscope.OnStartStop();
    EXPECT_EQ(stethoscope.Status(), Stethoscope::PLAYING);
    EXPECT_EQ(page.Calls().back(),
              "setStethoscopeStatusText(\"Connecting to stethoscope.\", true, false);");
    // Unlike the PCP stethoscope, a stop from the page does not end the robot's session: it only
    // switches the audio back. The stop line follows when StopSession is called, so AUDIO_SWITCHED
    // must not be treated as already stopped.
    stethoscope.OnStartStop();  // the page's stop
    EXPECT_EQ(stethoscope.Status(), Stethoscope::AUDIO_SWITCHED);
    EXPECT_EQ(page.Count(kOffText), 1);
    stethoscope.StopSession(false);  // the session ends
    EXPECT_EQ(stethoscope.Status(), Stethoscope::IDLE);
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"device -name EkoStethoscope -action setGain,3",
                                        "device -name EkoStethoscope -action start,3",
                                        "device -name EkoStethoscope -action switchaudio",
                                        "device -name EkoStethoscope -action stop"}));
}

TEST_F(StethoscopeTest, EkoShowsItIsOnWithTheFirstSoundAndConcealsLosses) {
    LogCapture log;
    EkoStethoscope stethoscope(Context());
    const auto first = AudioMessage(1, 80);
    stethoscope.OnAudioMessage(first.data(), first.size());
    EXPECT_EQ(stethoscope.BufferedBytes(), 640u) << "80 samples: one render frame";
    EXPECT_EQ(page.Count(kOnText), 0) << "no session: the secondary audio is not asked for";

    // 161 samples are 322 bytes, just over the limit. An ignored message does not move the last id
    // either, so 3 is then reported as following 1 and brings a concealment frame.
    const auto tooLong = AudioMessage(2, 161);
    stethoscope.OnAudioMessage(tooLong.data(), tooLong.size());
    EXPECT_EQ(stethoscope.BufferedBytes(), 640u) << "more than 320 bytes: ignored";

    const auto third = AudioMessage(3, 80);
    stethoscope.OnAudioMessage(third.data(), third.size());
    EXPECT_EQ(log.Count("Detected loss. Last_Message_ID: 1, Current_Message_ID: 3"), 1u);
    EXPECT_EQ(stethoscope.BufferedBytes(), 640u + 640u + 640u) << "concealment frame first";
    EXPECT_EQ(Count(Jandrel::BlueBoxMessages(), 9), 0) << "box 9 only while playing";
}
