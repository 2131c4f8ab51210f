/*
 * Runs CheckUnsavedMedia on files left in a user's temporary media folder and checks which are
 * saved, which are deleted and what the user is asked. MessageBoxScript answers and records the
 * message boxes, and a folder-choice policy plays the folder dialog; both must be in place before
 * the check is called. A saved file loses its tmpmedia_ prefix, and one whose name ends in _nosave
 * is removed without a question.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Brisolt/IniUtils.h"
#include "Cindral/MediaFiles.h"
#include "Cindral/QxUtil.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/TempProductRoot.h"
#include "win32/Constants.h"
#include "win32/MessageBox.h"

namespace {
namespace fs = std::filesystem;

class UnsavedMediaCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        userFolder = TempMediaFiles::GetUserTempMediaFolder("ann");
        fs::create_directories(userFolder);
        target = root.Path() / "saved";
        fs::create_directories(target);
    }
    // The policies capture locals of their tests by reference, so none may outlive its test.
    void TearDown() override { QxUtil::SetFolderChoicePolicy(nullptr); }
    fs::path Make(const std::string& name, const std::string& content = "media") {
        const fs::path file = userFolder / name;
        std::ofstream(file) << content;
        return file;
    }

    TempProductRoot root;
    fs::path userFolder;
    fs::path target;
};

TEST_F(UnsavedMediaCheckTest, ALateCancelDoesNotAbortTheNextRun) {
    Make("tmpmedia_a.bmp");
    win32::MessageBoxScript boxes;
    boxes.QueueAnswer(IDYES);
    // One Yes for each of the two runs.
    boxes.QueueAnswer(IDYES);
    int choices = 0;
    // The cancel arrives while the folder dialog of the run's last file is open: that run
    // never reads it again.
    QxUtil::SetFolderChoicePolicy([&](fs::path& chosen, HWND, const fs::path&, const std::string&) {
        // The cancel comes with the first choice; whatever it leaves behind must be gone when the
        // second run begins.
        if (choices++ == 0) CancelUnsavedMediaCheck();
        chosen = target;
        return true;
    });
    CheckUnsavedMedia(nullptr, "ann");
    EXPECT_TRUE(fs::exists(target / "a.bmp"));
    EXPECT_FALSE(IsUnsavedMediaCheckRunning());

    Make("tmpmedia_b.bmp");
    CheckUnsavedMedia(nullptr, "ann");
    EXPECT_TRUE(fs::exists(target / "b.bmp")) << "the next run saves";
    std::string remembered;
    // A save also leaves the chosen folder in the ini file, where it can be read after the run.
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "SaveMedia",
                                     "FolderSave", &remembered, std::string(), 1024);
    EXPECT_EQ(remembered, target.string());
}

TEST_F(UnsavedMediaCheckTest, ASaveNeverOverwritesAnExistingFile) {
    std::ofstream(target / "a.bmp") << "older";
    const fs::path other = root.Path() / "other";
    fs::create_directories(other);
    Make("tmpmedia_a.bmp", "newer");
    Make("tmpmedia_x_nosave.bmp");
    win32::MessageBoxScript boxes;
    boxes.QueueAnswer(IDYES);
    // The first folder already holds a.bmp, so the save is refused there and the folder is asked
    // for again. Once both offers are used the policy returns false, so further asking would not
    // get a folder.
    std::vector<fs::path> offered = {target, other};
    QxUtil::SetFolderChoicePolicy([&](fs::path& chosen, HWND, const fs::path&, const std::string&) {
        if (offered.empty()) return false;
        chosen = offered.front();
        offered.erase(offered.begin());
        return true;
    });
    CheckUnsavedMedia(nullptr, "ann");
    std::ifstream older(target / "a.bmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older");
    std::ifstream newer(other / "a.bmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(newer), {}), "newer");
    EXPECT_FALSE(fs::exists(userFolder / "tmpmedia_x_nosave.bmp"));
    const auto calls = boxes.Calls();
    // One question and one failure notice; an answer was queued for the question alone.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].caption, "Save Media?");
    EXPECT_EQ(calls[1].caption, "Save operation failed");
}

TEST_F(UnsavedMediaCheckTest, NoAnswerDeletesAndNoFilesAskNothing) {
    Make("tmpmedia_x_nosave.bmp");
    win32::MessageBoxScript boxes;
    CheckUnsavedMedia(nullptr, "ann");
    EXPECT_TRUE(boxes.Calls().empty());
    Make("tmpmedia_a.bmp");
    Make("tmpmedia_b.bmp");
    // One No covers both files: a single box, then an empty folder.
    boxes.QueueAnswer(IDNO);
    CheckUnsavedMedia(nullptr, "ann");
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(fs::is_empty(userFolder));
}
}  // namespace
