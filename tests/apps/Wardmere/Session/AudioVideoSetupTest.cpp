/*
 * Runs AudioVideoSetup against scripted microphones, speakers and cameras instead of the machine's
 * own. A test puts a media_devices::Script in force, builds a setup on the fixture's links and
 * calls it. The outcome is then read from the returned lists and indexes, the scripted default
 * endpoint, the stored preferred camera name, the messages Jandrel recorded and the events raised
 * through the links. The script and the recorded messages outlive a single setup object, so the
 * fixture clears the messages before each test and drops the script after it.
 */
#include <gtest/gtest.h>

#include "Brisolt/IniUtils.h"
#include "Farrowby/AudioUtil.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/TempProductRoot.h"
#include "win32/MediaDevices.h"

namespace {

using media_devices::AudioEndpoint;

class AudioVideoSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Jandrel::ClearRecorded();
        // Reads the flag at each call, so a test sets engineRuns and leaves the link alone.
        links.engineInitialized = [this] { return engineRuns; };
        // Path and value become one string, so a single vector comparison checks the events'
        // order, number and values.
        links.raiseEvent = [this](const std::string& path, bool value) {
            events.push_back(path + (value ? " true" : " false"));
        };
    }
    // The script is held outside the fixture; without this, tests that run later in the process
    // would still get the scripted devices.
    void TearDown() override { media_devices::UseSystemDevices(); }
    void Script(media_devices::Script script) { media_devices::SetScript(std::move(script)); }
    void Cameras(std::vector<std::string> cameras) {
        media_devices::Script script;
        script.cameras = std::move(cameras);
        Script(script);
    }
    static std::string Preferred() { return AudioVideoSetup::ReadPreferredCameraName(); }
    static std::vector<JandrelMessage> Sent() { return Jandrel::PostedMessages(); }

    TempProductRoot root;
    // While false, the setup lists the cameras the script enumerates; while true, it keeps the
    // list that the add, remove and clear notices build.
    bool engineRuns = false;
    std::vector<std::string> events;
    AudioVideoSetup::Links links;
};

TEST_F(AudioVideoSetupTest, TheDefaultIndexCountsInTheOrderThePageGets) {
    media_devices::Script script;
    // The system lists {b} first; the page gets the map, ordered by id: {a}, {b}.
    script.capture = {{"{b}", "Mic B"}, {"{x}", "Monitor of Speakers"}, {"{a}", "Mic A"}};
    script.defaultCapture = "{b}";
    script.render = {{"{s}", "Speakers"}};
    script.defaultRender = "{gone}";
    Script(script);
    AudioVideoSetup setup(links);
    AudioVideoSetup::EndpointMap mics;
    setup.GetAudioCaptureDevices(mics);
    EXPECT_EQ(mics, (AudioVideoSetup::EndpointMap{{"{a}", "Mic A"}, {"{b}", "Mic B"}}));
    // In the scripted order {b} would be 0; in the map {a} is 0 and {b} is 1. The page picks by
    // position, so an index counted in the other order would mark the wrong microphone.
    EXPECT_EQ(setup.GetDefaultAudioCaptureIndex(), 1);
    AudioVideoSetup::EndpointMap speakers;
    setup.GetAudioRenderDevices(speakers);
    EXPECT_EQ(setup.GetDefaultAudioRenderIndex(), -1);  // the default is not listed
}

TEST_F(AudioVideoSetupTest, AnExcludedDefaultMicrophoneIsCorrectedBeforeTheListIsMade) {
    media_devices::Script script;
    script.capture = {{"{x}", "Monitor of Speakers"}, {"{a}", "Mic A"}};
    script.defaultCapture = "{x}";
    Script(script);
    AudioVideoSetup setup(links);
    // The refresh itself moves the default from {x}, which the list leaves out, to {a}. Were the
    // default still {x}, the index below would be -1, as for any default that is not listed.
    EXPECT_TRUE(setup.RefreshAudioCaptureDevices());
    EXPECT_EQ(media_devices::DefaultEndpointId(media_devices::Flow::Capture), "{a}");
    EXPECT_EQ(setup.GetDefaultAudioCaptureIndex(), 0);
}

// Containment runs one way: a listed name found inside the name asked for. "USB Headset" holds
// "USB" {3} and "Headset" {4} and gets {4}, while "Mic" does not reach "Mic 2".
TEST_F(AudioVideoSetupTest, AnExactNameWinsOverTheContainedNameRuleAndTheResultIsTruthful) {
    media_devices::Script script;
    script.capture = {{"{1}", "Mic"}, {"{2}", "Mic 2"}, {"{3}", "USB"}, {"{4}", "Headset"}};
    script.render = {{"{r}", "Speakers"}};
    Script(script);
    AudioVideoSetup setup(links);
    struct Case {
        const char* name;
        bool selected;
        const char* id;  // the default endpoint afterwards
    } cases[] = {
        {"Mic 2", true, "{2}"},
        {"Mic", true, "{1}"},
        {"USB Headset", true, "{4}"},  // two contained names: the later one in id order
        {"Nothing", false, "{3}"},     // the default stays
    };
    for (const Case& c : cases) {
        // Each case starts again from {3}, which no successful case expects, so the id read
        // afterwards shows what this selection did and not what the one before left.
        script.defaultCapture = "{3}";
        Script(script);
        EXPECT_EQ(setup.SelectAudioCaptureDevice(c.name), c.selected) << c.name;
        EXPECT_EQ(media_devices::DefaultEndpointId(media_devices::Flow::Capture), c.id) << c.name;
    }
    EXPECT_TRUE(setup.SelectAudioRenderDevice("Speakers"));
    script.policyAvailable = false;  // the system refuses: the answer says so
    Script(script);
    // "Mic 2" and {r} are both in the script, so these answers are false because the change was
    // refused, not because the lookup failed.
    EXPECT_FALSE(setup.SelectAudioCaptureDevice("Mic 2"));
    EXPECT_FALSE(setup.SetDefaultAudioEndpoint("{r}"));
}

TEST_F(AudioVideoSetupTest, WithoutEndpointsTheSelectionsFailAndTheDefaultStays) {
    Script({});
    AudioVideoSetup setup(links);
    EXPECT_FALSE(setup.RefreshAudioCaptureDevices());
    // An empty name must not pass as a match when there is nothing to match.
    EXPECT_FALSE(setup.SelectAudioCaptureDevice(""));
    EXPECT_FALSE(setup.SelectAudioRenderDevice("Speakers"));
    // The selections fail before a change of the default is even asked for.
    EXPECT_TRUE(media_devices::DefaultEndpointCalls().empty());
}

// Names starting with "QXH Virtual" are left out in any letter case, while the shorter "QXH Virtu"
// stays. With no preference, or one that matches nothing ("Other"), the first camera is selected
// and its name stored. A match by containment leaves the preference as it was: "Front Rear X"
// holds both names, the later one gives index 1, and the stored text does not change.
TEST_F(AudioVideoSetupTest, TheEnumerationSkipsVirtualCamerasAndSelectsThePreferredOne) {
    struct Case {
        std::vector<std::string> enumerated;
        std::string preferred;
        std::vector<std::string> listed;
        int selected;
        std::string stored;  // the preference afterwards
    } cases[] = {
        {{"QXH Virtual", "Cam", "qxh virtual cam", "QXH Virtu"},
         "",
         {"Cam", "QXH Virtu"},
         0,
         "Cam"},
        {{"QXH VIRTUAL1", "Cam"}, "Cam", {"Cam"}, 0, "Cam"},
        {{"Cam 1", "Cam 2"}, "Other", {"Cam 1", "Cam 2"}, 0, "Cam 1"},
        {{"Cam", "Cam 2"}, "Cam 2", {"Cam", "Cam 2"}, 1, "Cam 2"},  // the exact name
        {{"Front", "Rear"}, "Front Rear X", {"Front", "Rear"}, 1, "Front Rear X"},
    };
    for (const Case& c : cases) {
        // Cameras and preference are in place before the setup is built, and each case gets a new
        // setup, so no list or selection carries over.
        Cameras(c.enumerated);
        AudioVideoSetup::WritePreferredCameraName(c.preferred);
        AudioVideoSetup setup(links);
        std::vector<std::string> cameras;
        setup.GetVideoCaptureDevices(cameras);
        EXPECT_EQ(cameras, c.listed) << c.preferred;
        EXPECT_EQ(setup.GetSelectedVideoCaptureIndex(), c.selected) << c.preferred;
        EXPECT_EQ(Preferred(), c.stored) << c.preferred;
    }
}

TEST_F(AudioVideoSetupTest, SelectingACameraTellsTheVideoProgramAndStoresIt) {
    Cameras({"Cam", "Cam 2"});
    AudioVideoSetup setup(links);
    // No list was asked for first: the selection finds the cameras by itself.
    EXPECT_TRUE(setup.SelectVideoCaptureDevice("Cam 2"));
    EXPECT_EQ(Preferred(), "Cam 2");
    EXPECT_TRUE(setup.SelectVideoCaptureDevice("My Cam 3"));  // contains "Cam": the first
    EXPECT_EQ(Preferred(), "Cam");
    // "Webcam" holds "cam" but not "Cam": containment minds letter case. The failed selection
    // sends nothing, so the two messages below carry only the indexes 1 and 0 of the successful
    // ones.
    EXPECT_FALSE(setup.SelectVideoCaptureDevice("Webcam"));
    EXPECT_EQ(Sent(), (std::vector<JandrelMessage>{{11, 1}, {11, 0}}));
}

TEST_F(AudioVideoSetupTest, TheVideoProgramsNoticesKeepTheListWhileTheEngineRuns) {
    engineRuns = true;
    AudioVideoSetup setup(links);
    setup.AddVideoDevice(0, "Cam B");
    setup.AddVideoDevice(9, "Cam C");  // beyond the list: appended
    // A negative index puts the camera at the front, so B, C becomes A, B, C.
    setup.AddVideoDevice(-3, "Cam A");
    AudioVideoSetup::WritePreferredCameraName("cam c");
    std::vector<std::string> cameras;
    setup.GetVideoCaptureDevices(cameras);
    EXPECT_EQ(cameras, (std::vector<std::string>{"Cam A", "Cam B", "Cam C"}));
    EXPECT_EQ(setup.GetSelectedVideoCaptureIndex(), 2);  // letter case aside

    // The camera is found by its name, letter case aside. It was the selected one, so the
    // preference falls back to the first camera left.
    setup.RemoveVideoDevice(2, "CAM C");  // beyond the two left: the video program's own index
    EXPECT_EQ(Preferred(), "Cam A");
    setup.RemoveVideoDevice(0, "Cam X");  // not listed: nothing
    setup.RemoveVideoDevice(5, "Cam A");
    setup.RemoveVideoDevice(0, "Cam B");  // the last one: nothing to tell the video program
    // Three listed cameras were removed but only two messages went out, each with the index its
    // notice gave (2 and 5); the removal that emptied the list sent none.
    EXPECT_EQ(Sent(), (std::vector<JandrelMessage>{{11, 2}, {11, 5}}));
    // Three additions raise true and three removals raise false; the unlisted "Cam X" raises
    // nothing.
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "/local_devices/update_devices true", "/local_devices/update_devices true",
                  "/local_devices/update_devices true", "/local_devices/update_devices false",
                  "/local_devices/update_devices false", "/local_devices/update_devices false"}));
    setup.AddVideoDevice(0, "Cam D");
    setup.ClearVideoDevices();
    // The vector still holds the three names from above, so an empty result also shows that the
    // call replaces its content instead of adding to it.
    setup.GetVideoCaptureDevices(cameras);
    EXPECT_TRUE(cameras.empty());
}

}  // namespace
