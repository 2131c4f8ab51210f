/*
 * Steps a Farrowby media viewer through a temporary folder, then runs an AuxVideoCommandQueue
 * against a panel that writes down what it is told. The viewer works on a list that LoadMediaFiles
 * builds from the folder set before it, and the buttons move a position within that list. The
 * queue stores each Queue call until RunQueuedCommands passes it to the matching virtual method,
 * so the panel sees nothing before that.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Anvelle/LogCapture.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Farrowby/Farrowby.h"

namespace fs = std::filesystem;

TEST(FarrowbyMediaViewer, StepsThroughTheMediaFolder) {
    // The process id keeps test runs at the same time out of each other's folder; a leftover from
    // an earlier process with the same id is removed first.
    const fs::path folder =
        fs::temp_directory_path() / ("farrowby-media-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    // Written out of name order and with an upper-case extension, so the checks below also cover
    // sorting and recognising a movie whatever its case.
    for (const char* name : {"b_snapshot.jpg", "a_recording.MP4", "c_snapshot.png"})
        std::ofstream(folder / name) << "x";

    LogCapture log;
    Farrowby f;
    f.SetMediaFolder(folder.string());
    // Setting the folder lists nothing yet; the position text stays empty until LoadMediaFiles.
    EXPECT_EQ(f.GetMediaIndexAndTotalInfo(), "");
    f.LoadMediaFiles();
    EXPECT_EQ(f.GetMediaIndexAndTotalInfo(), "1 of 3");  // the sub-folder is not a media file
    EXPECT_TRUE(f.IsMovie());                            // a_recording.MP4 comes first
    f.MediaPlay();
    EXPECT_TRUE(f.IsMediaPlaying());

    // Moving from the movie to b_snapshot.jpg also ends the playback started above.
    f.ClickMediaButtonForward(false, false);
    EXPECT_FALSE(f.IsMediaPlaying());
    EXPECT_FALSE(f.IsMovie());
    f.MediaPlay();  // a picture does not play
    EXPECT_FALSE(f.IsMediaPlaying());
    EXPECT_TRUE(log.Contains("not a movie"));

    f.ClickMediaButtonForward(false, false);
    f.ClickMediaButtonForward(false, false);  // stays on the last without wrapping
    EXPECT_EQ(fs::path(f.GetShownMediaFile()).filename(), "c_snapshot.png");
    // With true as the second argument the ends are joined: forward from 3 goes to 1, and previous
    // from 1 goes back to 3.
    f.ClickMediaButtonForward(false, true);
    EXPECT_EQ(f.GetMediaIndexAndTotalInfo(), "1 of 3");
    f.ClickMediaButtonPrevious(false, true);
    EXPECT_EQ(f.GetMediaIndexAndTotalInfo(), "3 of 3");

    f.DismissMediaFiles();
    EXPECT_EQ(f.GetShownMediaFile(), "");
    EXPECT_FALSE(f.IsMovie());

    EXPECT_EQ(f.GetMediaCounterRecordingValue(), "00:00:00");
    f.RemoteTelestrationControl(false, nullptr);
    EXPECT_EQ(f.CallsNamed("RemoteTelestrationControl"),
              (std::vector<FarrowbyCall>{{"RemoteTelestrationControl", {"false", "null"}}}));
    // The checks above are all EXPECT, so a failed one does not return early and skip this
    // cleanup.
    fs::remove_all(folder);
}

namespace {
// Turns each command into one line of text, so a single comparison covers the order and the
// arguments together. The texts are appended as C strings and must not be null.
class RecordingPanel : public AuxVideoCommandQueue {
public:
    std::vector<std::string> seen;
    void AddVideoSource(int i, const char* name, const char* usb, bool secondary) override {
        seen.push_back("add " + std::to_string(i) + " " + name + " " + usb +
                       (secondary ? " 2nd" : ""));
        // This lands behind the commands already waiting, so with six queued the select runs
        // seventh, after the remove of the same source.
        if (i == 0) QueueSelectVideoSource(0, usb);  // queued from inside a command
    }
    void RemoveVideoSource(const char* usb) override {
        seen.push_back(std::string("remove ") + usb);
    }
    void RenameVideoSource(int i, const char* name, const char*) override {
        seen.push_back("rename " + std::to_string(i) + " " + name);
    }
    void SelectVideoSource(int i, const char*) override {
        seen.push_back("select " + std::to_string(i));
    }
    void SelectVideoSourceSecondary(int i) override {
        seen.push_back("select2 " + std::to_string(i));
    }
    void ShowHideVideoSource(int i, const char*, const char*, bool show, int,
                             const char*) override {
        seen.push_back("show " + std::to_string(i) + (show ? " on" : " off"));
    }
    void UpdateVideoSourceIdentifier(int i, const char* usb) override {
        seen.push_back("id " + std::to_string(i) + " " + usb);
    }
};
}  // namespace

TEST(AuxVideoCommandQueue, RunsQueuedCommandsInOrderWithCopiedTexts) {
    RecordingPanel panel;
    {
        std::string name = "USB Cam";
        panel.QueueAddVideoSource(0, name, "usb-1", true);
        name = "changed";  // the queue holds its own copy
    }
    panel.QueueRenameVideoSource(0, "Otoscope", "usb-1");
    panel.QueueShowHideVideoSource(1, "Aux", "", false, 0, "");
    panel.QueueSelectVideoSourceSecondary(1);
    panel.QueueUpdateVideoSourceIdentifier(1, "usb-2");
    panel.QueueRemoveVideoSource("usb-1");
    EXPECT_EQ(panel.PendingCommandCount(), 6u);
    // Six were pending and the add queued one more during the run. The count of 7 shows that the
    // run goes on until the queue is empty instead of stopping at the starting count.
    EXPECT_EQ(panel.RunQueuedCommands(), 7);
    EXPECT_EQ(panel.seen, (std::vector<std::string>{"add 0 USB Cam usb-1 2nd", "rename 0 Otoscope",
                                                    "show 1 off", "select2 1", "id 1 usb-2",
                                                    "remove usb-1", "select 0"}));
    EXPECT_EQ(panel.RunQueuedCommands(), 0);
}
