/*
 * Drives the local audio and video routes with scripted devices in place of the computer's own.
 * SetUp swaps the application's AudioVideoSetup for one with stub links, and TearDown puts the
 * former one and the system devices back. In between, a test installs a script of devices, calls a
 * route, and checks the reply together with the log, the default endpoint or the stored camera
 * name. A changed script takes effect only after another SetScript call, since the tests edit
 * their own copy.
 */
#include <json/json.h>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/apps/Wardmere/Controllers/ControllerTestFixture.h"
#include "win32/MediaDevices.h"

namespace {

class AudioVideoSettingsControllerTest : public ControllerTest {
protected:
    void SetUp() override {
        // The base fixture is set up before anything here and torn down after it, so the swap of
        // the setup lies wholly within its lifetime.
        ControllerTest::SetUp();
        saved = theApp.GetAudioVideoSetup();
        AudioVideoSetup::Links links;
        // The stub links report an engine that is not initialized and swallow raised events, so no
        // engine is needed.
        links.engineInitialized = [] { return false; };
        links.raiseEvent = [](const std::string&, bool) {};
        theApp.SetAudioVideoSetup(std::make_shared<AudioVideoSetup>(links));
    }
    void TearDown() override {
        theApp.SetAudioVideoSetup(saved);
        media_devices::UseSystemDevices();
        ControllerTest::TearDown();
    }
    // Parses the reply so that comparisons ignore spacing and member order. A reply that is not
    // JSON makes the extraction throw, which fails the test.
    Json::Value CallJson(const std::string& method, const std::string& path,
                         const std::string& body = "") {
        Json::Value value;
        std::istringstream in(CallText(method, path, body));
        in >> value;
        return value;
    }
    static Json::Value Parse(const std::string& text) {
        Json::Value value;
        std::istringstream(text) >> value;
        return value;
    }
    std::shared_ptr<AudioVideoSetup> saved;
};

// Mic B is scripted first, yet Mic A gets id 0: an id is the position in the returned list, not in
// the script. The selected device is the one whose endpoint is the default, here {b}.
TEST_F(AudioVideoSettingsControllerTest, ListsGiveEachDeviceItsPositionAndTheSelectedOne) {
    media_devices::Script script;
    script.capture = {{"{b}", "Mic B"}, {"{a}", "Mic A"}};
    script.defaultCapture = "{b}";
    media_devices::SetScript(script);
    EXPECT_EQ(CallJson("GET", "app/local_av/get_mics"),
              Parse(R"({"devices":[{"name":"Mic A","id":0,"selected":false},)"
                    R"({"name":"Mic B","id":1,"selected":true}]})"));
    // With no devices of a kind, "devices" is null and not an empty array.
    EXPECT_EQ(CallJson("GET", "app/local_av/get_cameras"), Parse(R"({"devices":null})"));
    EXPECT_EQ(CallJson("GET", "app/local_av/get_speakers"), Parse(R"({"devices":null})"));
}

TEST_F(AudioVideoSettingsControllerTest, WithoutTheDeviceObjectListsAreNullAndSelectionsFalse) {
    theApp.SetAudioVideoSetup(nullptr);
    LogCapture log;
    EXPECT_EQ(CallText("GET", "app/local_av/get_cameras"), "null");
    EXPECT_EQ(CallText("GET", "app/local_av/get_mics"), "null");
    EXPECT_EQ(CallText("GET", "app/local_av/get_speakers"), "null");
    EXPECT_TRUE(log.Contains("Failed to get camera list. Configuration error."));
    EXPECT_TRUE(log.Contains("Failed to get mic list. Configuration error."));
    EXPECT_TRUE(log.Contains("Failed to get speaker list. Configuration error."));
    EXPECT_EQ(CallText("POST", "app/local_av/set_speaker", R"({"name":"x","id":1})"), "false");
    // The body was readable, so the "false" above comes from the absent setup and not from
    // parsing.
    EXPECT_FALSE(log.Contains("Failed to parse"));
}

TEST_F(AudioVideoSettingsControllerTest, ThePreferredCameraFallsBackToTheFirstAndIsStored) {
    media_devices::Script script;
    script.cameras = {"Cam1", "Cam2"};
    media_devices::SetScript(script);
    // With no stored name the first camera is chosen, and the read below shows that the choice is
    // also written back.
    AudioVideoSetup::WritePreferredCameraName("");
    EXPECT_EQ(CallText("GET", "app/local_av/get_preferred_camera"), "\"Cam1\"");
    EXPECT_EQ(AudioVideoSetup::ReadPreferredCameraName(), "Cam1");
    AudioVideoSetup::WritePreferredCameraName("Cam2 (USB)");  // contains a camera: kept
    EXPECT_EQ(CallText("GET", "app/local_av/get_preferred_camera"), "\"Cam2 (USB)\"");
    // The stored "Cam2 (USB)" does not contain "CAM2 (usb)" when letter case counts, so the first
    // camera replaces it.
    script.cameras = {"CAM2 (usb)"};  // differs in letter case only: replaced
    media_devices::SetScript(script);
    EXPECT_EQ(CallText("GET", "app/local_av/get_preferred_camera"), "\"CAM2 (usb)\"");
}

TEST_F(AudioVideoSettingsControllerTest, SelectionsReadNameAndIdAndFailOnAnUnreadableBody) {
    media_devices::Script script;
    script.capture = {{"{1}", "Mic"}, {"{2}", "Mic 2"}};
    script.cameras = {"Cam", "Cam 2"};
    media_devices::SetScript(script);
    LogCapture log;
    // The name decides, not the id: 7 is no valid position, yet "Mic 2" selects {2}. In the next
    // call id 0 is valid, but the unknown name fails.
    EXPECT_EQ(CallText("POST", "app/local_av/set_mic", R"({"name":"Mic 2","id":7})"), "true");
    EXPECT_EQ(media_devices::DefaultEndpointId(media_devices::Flow::Capture), "{2}");
    EXPECT_EQ(CallText("POST", "app/local_av/set_mic", R"({"name":"Nope","id":0})"), "false");
    // An id sent as a string is accepted too.
    EXPECT_EQ(CallText("POST", "app/local_av/set_camera", R"({"name":"Cam 2","id":"1"})"), "true");
    EXPECT_EQ(AudioVideoSetup::ReadPreferredCameraName(), "Cam 2");
    // An unknown name gives "false" without a parse message. The three bodies below have a wrong
    // type for the name, the id and the whole body, and each logs one.
    EXPECT_FALSE(log.Contains("Failed to parse"));

    EXPECT_EQ(CallText("POST", "app/local_av/set_mic", R"({"name":["Mic"],"id":0})"), "false");
    EXPECT_TRUE(log.Contains("Failed to parse data for SetCurrentMicDevice."));
    EXPECT_EQ(CallText("POST", "app/local_av/set_camera", R"({"name":"Cam","id":{}})"), "false");
    EXPECT_TRUE(log.Contains("Failed to parse data for SetCurrentCameraDevice."));
    EXPECT_EQ(CallText("POST", "app/local_av/set_speaker", "[1]"), "false");
    EXPECT_TRUE(log.Contains("Failed to parse data for SetCurrentSpeakerDevice."));
}

}  // namespace
