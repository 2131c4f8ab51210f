#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempProductRoot.h"
#include "win32/MediaDevices.h"

namespace {

namespace fs = std::filesystem;
using media_devices::Flow;

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class MediaDevicesTest : public ::testing::Test {
protected:
    void TearDown() override { media_devices::UseSystemDevices(); }
    TempProductRoot tree;
};

TEST_F(MediaDevicesTest, TheMachinesAlsaEndpointsAndV4lCamerasAreReadFromTheirFiles) {
    const fs::path root = tree.Path();
    Write(root / "proc/asound/cards",
          " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
          "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
          " 1 [Webcam         ]: USB-Audio - HD Webcam C615\n");
    Write(root / "proc/asound/pcm",
          "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
          "00-03: HDMI 0 : HDMI 0 : playback 1\n"
          "01-00: USB Audio : USB Audio : capture 1\n");
    Write(root / "sys/class/video4linux/video0/name", "HD Webcam C615\n");
    Write(root / "sys/class/video4linux/video0/index", "0\n");
    Write(root / "sys/class/video4linux/video1/name", "HD Webcam C615\n");
    Write(root / "sys/class/video4linux/video1/index", "1\n");  // its metadata node
    Write(root / "sys/class/video4linux/video10/name", "Integrated Camera\n");
    media_devices::UseSystemDevices(root.string());

    const auto capture = media_devices::ActiveEndpoints(Flow::Capture);
    ASSERT_EQ(capture.size(), 2u);
    EXPECT_EQ(capture[0].id, "hw:0,0");
    EXPECT_EQ(capture[0].friendlyName, "ALC892 Analog (HDA Intel PCH)");
    EXPECT_EQ(capture[1].friendlyName, "USB Audio (HD Webcam C615)");
    const auto render = media_devices::ActiveEndpoints(Flow::Render);
    ASSERT_EQ(render.size(), 2u);
    EXPECT_EQ(render[1].id, "hw:0,3");
    EXPECT_EQ(media_devices::DefaultEndpointId(Flow::Render), "hw:0,0");
    EXPECT_EQ(media_devices::VideoInputDevices(),
              (std::vector<std::string>{"HD Webcam C615", "Integrated Camera"}));

    // The machine's default is read only: the setter says it did nothing.
    EXPECT_FALSE(media_devices::SetDefaultEndpoint("hw:0,3"));
    EXPECT_EQ(media_devices::DefaultEndpointId(Flow::Render), "hw:0,0");
    EXPECT_EQ(media_devices::DefaultEndpointCalls(), std::vector<std::string>{"hw:0,3 -> false"});
}

TEST_F(MediaDevicesTest, NoDeviceFilesListNothing) {
    media_devices::UseSystemDevices(tree.Path().string());
    EXPECT_TRUE(media_devices::ActiveEndpoints(Flow::Capture).empty());
    EXPECT_EQ(media_devices::DefaultEndpointId(Flow::Capture), "");
    EXPECT_TRUE(media_devices::VideoInputDevices().empty());
}

TEST_F(MediaDevicesTest, AScriptedDefaultChangesOnlyForAListedEndpointWithThePolicyObject) {
    media_devices::Script script;
    script.capture = {{"{a}", "Mic A"}, {"{b}", "Mic B"}};
    script.render = {{"{s}", "Speakers"}};
    script.defaultCapture = "{a}";
    media_devices::SetScript(script);
    EXPECT_TRUE(media_devices::SetDefaultEndpoint("{b}"));
    EXPECT_EQ(media_devices::DefaultEndpointId(Flow::Capture), "{b}");
    EXPECT_TRUE(media_devices::SetDefaultEndpoint("{s}"));
    EXPECT_EQ(media_devices::DefaultEndpointId(Flow::Render), "{s}");
    EXPECT_FALSE(media_devices::SetDefaultEndpoint("{gone}"));

    script.policyAvailable = false;
    media_devices::SetScript(script);
    EXPECT_FALSE(media_devices::SetDefaultEndpoint("{b}"));
    EXPECT_EQ(media_devices::DefaultEndpointId(Flow::Capture), "{a}");
    EXPECT_EQ(media_devices::DefaultEndpointCalls(), std::vector<std::string>{"{b} -> false"});
}

}  // namespace
