// The auxiliary-video tab: its sources from the robot's configuration and the queue, what it
// tells the video program and the page, and how the primary and secondary choices stay apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"

namespace {

// Drives the tab without a real video program or page. What the tab sends lands in video and page,
// and the flags below are the answers it gets when it asks about the station's state.
class AuxVideoDialogTest : public ::testing::Test {
protected:
    // The command queue is shared by the whole process. Taking its contents before and after each
    // test keeps leftover commands from reaching another test's tab.
    void SetUp() override { AuxVideoCommandQueue::TakeCommandQueue(); }
    void TearDown() override { AuxVideoCommandQueue::TakeCommandQueue(); }

    // The callbacks hold a pointer to the fixture and read its flags at the moment of the call, so
    // a test can change a flag while the tab exists. The tab must not outlive the fixture.
    AuxVideoDialog::Links Links() {
        AuxVideoDialog::Links links;
        links.page = page.Outputs();
        links.videoProgramRunning = [this] { return videoProgramRunning; };
        // Posted and sent messages go into the same list, so tests can check their common order
        // but not which of the two ways was used.
        links.postToVideo = [this](int m, LPARAM v) { video.push_back({m, v}); };
        links.sendToVideo = [this](int m, LPARAM v) { video.push_back({m, v}); };
        links.mainVideoDisplayed = [this] { return mainVideo; };
        links.pellorRobot = [this] { return pellor; };
        links.viewExists = [] { return true; };
        links.dualVideo = [this] { return dualVideo; };
        links.alternateInterface = [] { return false; };
        // This writes the flag that the dualVideo link reads, so the tab sees its own change of
        // mode on its next question.
        links.setDualVideo = [this](bool on) { dualVideo = on; };
        links.setActiveCamera = [this](int index) { activeCamera = index; };
        return links;
    }
    // Returns the payloads for one path, oldest first. Callers that use back() rely on at least
    // one such event having been sent.
    std::vector<std::string> Events(const std::string& path) {
        std::vector<std::string> values;
        for (const auto& [p, json] : page.events)
            if (p == path) values.push_back(json);
        return values;
    }
    // Looks for the exact script text among all recorded calls, so a test must clear page.calls
    // first if an earlier call could match.
    bool Called(const std::string& script) {
        return std::find(page.calls.begin(), page.calls.end(), script) != page.calls.end();
    }

    RecordingOutputs page;
    std::vector<JandrelMessage> video;
    bool videoProgramRunning = true;
    bool mainVideo = false;
    bool pellor = false;
    bool dualVideo = false;
    int activeCamera = -1;
};

TEST_F(AuxVideoDialogTest, ConfiguredCamerasAreAnnouncedAndTheFlaggedOneIsMarkedToTheVideoProgram) {
    // The list is split at semicolons and blanks around a name are dropped, so " Side " becomes
    // "Side". The ",1" after the last name flags that camera and is not part of its name.
    AuxVideoDialog tab("Front; Side ;Ceiling,1", nullptr, Links());
    EXPECT_EQ(page.log, (std::vector<std::string>{
                            R"(event:/video/addVideoSource {"auxIndex":0,"name":"Front"})",
                            R"(event:/video/addVideoSource {"auxIndex":1,"name":"Side"})",
                            R"(event:/video/addVideoSource {"auxIndex":2,"name":"Ceiling"})",
                            "event:/video/videoSourcesInitialized"}));
    EXPECT_EQ(tab.GetFlaggedCameraIndex(), 2);

    tab.SelectVideoSource(2, "");
    tab.SelectVideoSource(1, "");
    // The flagged camera 2 is sent as 0x10002, its index with 0x10000 added; camera 1 goes out as
    // plain 1. The exact list also shows that building the tab sent nothing to the video program.
    EXPECT_EQ(video, (std::vector<JandrelMessage>{{12, 0x10002}, {12, 1}}));
    EXPECT_EQ(activeCamera, 1);
    EXPECT_EQ(Events("/video/setActiveVideoSource").back(), R"({"auxIndex":1,"secondary":false})");

    // Without the video program nothing is selected there; an id past the radios is ignored.
    video.clear();
    videoProgramRunning = false;
    tab.SelectVideoSource(0, "");
    tab.OnVideoInput(1571, false);
    EXPECT_TRUE(video.empty());
    // Source 0 is remembered as the primary even though the video program was not told, and the
    // ignored id has not changed it.
    EXPECT_EQ(tab.GetSelectedVideoSource(false), 0);
}

TEST_F(AuxVideoDialogTest, UsbCamerasComeAndGoThroughTheQueue) {
    AuxVideoDialog tab("Front", nullptr, Links());
    LogCapture log;
    // Command 0 adds a source. The quotes keep the blank in "Cart cam" within one value.
    AuxVideoCommandQueue::AddToCommandQueue({0, R"(-index 1 -name "Cart cam" -id usb-7)"});
    AuxVideoCommandQueue::AddToCommandQueue({0, "-index 1 -name Twice -id usb-8"});
    tab.ProcessCommandQueue();
    // Index 1 is already taken when the second command is processed, so "Twice" is refused and the
    // first camera keeps its place.
    EXPECT_EQ(tab.GetVideoSourceNames(), (std::vector<std::string>{"Front", "Cart cam"}));
    EXPECT_TRUE(log.Contains("ERROR: Failed to add video source at index: 1"));
    EXPECT_EQ(video, (std::vector<JandrelMessage>{{44, 1}, {44, 1}})) << "sent for both";
    // Starts at a value that is no index, so the check below proves that the lookup wrote its
    // result.
    short index = -1;
    EXPECT_TRUE(tab.FindVideoSourceIndexByIdentifier("usb-7", &index));
    EXPECT_EQ(index, 1);

    // Removing the active primary of two selects the other one, forced.
    tab.SelectVideoSource(1, "usb-7");
    video.clear();
    AuxVideoCommandQueue::AddToCommandQueue({1, "-id usb-7"});
    tab.ProcessCommandQueue();
    // Message 44 carries 0xffff for the removal, where it carried the index for an addition.
    // Message 12 then selects source 0, the one that is left.
    EXPECT_EQ(video, (std::vector<JandrelMessage>{{44, 0xffff}, {12, 0}}));
    EXPECT_EQ(Events("/video/removeVideoSource"), std::vector<std::string>{R"({"auxIndex":1})"});

    // An unknown identifier removes nothing and, with one source left, leaves dual video.
    page.calls.clear();
    tab.RemoveVideoSource("usb-unknown");
    EXPECT_EQ(tab.GetVideoSourceNames().size(), 1u);
    EXPECT_TRUE(Called("forcedLeaveDualVideo();"));
}

TEST_F(AuxVideoDialogTest, DualVideoKeepsThePrimaryAndSecondaryApart) {
    AuxVideoDialog tab("A;B;C;D", nullptr, Links());
    tab.ForceDualVideoMode(true, true, 3);
    EXPECT_TRUE(dualVideo);
    EXPECT_TRUE(tab.DualViewChecked());
    EXPECT_TRUE(Called("forcedDualVideo(true);"));
    // Source 3 was passed to ForceDualVideoMode and already counts as the secondary, which is why
    // the titles pair "A" with "D".
    EXPECT_EQ(tab.GetSelectedVideoSource(true), 3) << "the pending secondary";
    EXPECT_EQ(Events("/video/setDualVideoTitles").back(),
              R"({"primaryName":"A","secondaryName":"D"})");

    // The same source on both sides: the secondary is switched off, unless it is the paired
    // source 0 and pairs are allowed.
    video.clear();
    // The secondary radios' ids run on from 1667 for source 0, so 1670 further down is source 3.
    // Source 0 is the primary here, so this click asks for the same source on both sides.
    tab.OnVideoInputSecondary(1667);
    EXPECT_EQ(video.back(), (JandrelMessage{13, 0xffff}));
    tab.SetPairedCamerasAllowed(true);
    video.clear();
    tab.OnVideoInputSecondary(1667);
    EXPECT_EQ(video.back(), (JandrelMessage{13, 0}));

    // On a Pellor robot the paired cameras 2 and 3 are never primary and secondary together.
    pellor = true;
    tab.OnVideoInputSecondary(1670);
    // Clearing the events leaves just the announcements made by the next call, which the exact
    // comparison needs.
    page.events.clear();
    tab.SelectDefaultSecondarySource();
    std::vector<std::string> primarySide;
    // The event is sent for both sides, so the primary's entries are picked out by their
    // "secondary":false field. With the secondary in the pair, sources 2 and 3 are both disabled
    // as primary while 0 and 1 stay available.
    for (const std::string& json : Events("/video/enableDualVideoSrc"))
        if (json.find("\"secondary\":false") != std::string::npos) primarySide.push_back(json);
    EXPECT_EQ(primarySide,
              (std::vector<std::string>{R"({"auxIndex":0,"enable":true,"secondary":false})",
                                        R"({"auxIndex":1,"enable":true,"secondary":false})",
                                        R"({"auxIndex":2,"enable":false,"secondary":false})",
                                        R"({"auxIndex":3,"enable":false,"secondary":false})"}));

    // Removing the secondary while "Dual View" is checked leaves dual video.
    page.calls.clear();
    tab.ShowHideVideoSource(1, "", "", false, 0, "");
    EXPECT_TRUE(Called("forcedLeaveDualVideo();"));
    // The flag was cleared through the setDualVideo link, so the tab left the mode itself as well
    // as telling the page.
    EXPECT_FALSE(dualVideo);
}

TEST_F(AuxVideoDialogTest, NightModeNamesAndIdentifiers) {
    AuxVideoDialog tab("A;B", nullptr, Links());
    LogCapture log;
    tab.SetNightModeState(-1, true);
    tab.SetNightModeState(1, true);
    EXPECT_TRUE(log.Contains("ERROR: Invalid camera index: -1"));
    // Exactly one event is expected: the invalid index is logged and never reaches the page.
    EXPECT_EQ(Events("/video/updateNightMode"),
              std::vector<std::string>{R"({"cameraIndex":1,"nightModeEnabled":true})"});
    tab.SetSplitPairedCameraNames("Wide", "");
    EXPECT_EQ(Events("/video/setSplitPairedCameraNames").back(),
              R"({"primaryType":"Wide","secondaryType":""})");
    // The source gets its identifier first, so that the rename below names it by a matching index
    // and identifier.
    tab.UpdateVideoSourceIdentifier(1, "usb-9");
    tab.RenameVideoSource(1, "Bedside", "usb-9");
    EXPECT_EQ(Events("/video/renameVideoSource").back(), R"({"auxIndex":1,"name":"Bedside"})");
    tab.RenameVideoSource(5, "Nowhere", "usb-0");
    // The count is still one because neither index 5 nor "usb-0" belongs to a source, so that
    // rename sends nothing to the page.
    EXPECT_EQ(Events("/video/renameVideoSource").size(), 1u);
}

}  // namespace
