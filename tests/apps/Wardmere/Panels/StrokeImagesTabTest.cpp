// The stroke-images tab: the picture list of its folder, what the video program is told
// through the video INI and its messages 16, 17 and 18, and the position the page hears.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "tests/apps/Wardmere/TestRoot.h"

namespace {

namespace fs = std::filesystem;

class StrokeImagesTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::FreshProductRoot("stroke_images");
        folder = root / "programs" / "system" / "StrokeImagesFeb2024";
        fs::create_directories(folder);
    }
    StrokeEntryDlg::Links Links() {
        StrokeEntryDlg::Links links;
        links.page.pageCall = [this](const std::string& script) {
            page.push_back(script);
            return true;
        };
        links.removeStrokeImages = [this] { engine.RemoveStrokeImages(); };
        links.postToVideoProgram = [this](int message) { posted.push_back(message); };
        links.imageFolder = [this] { return folder; };
        return links;
    }
    static void Touch(const fs::path& file) { std::ofstream(file) << "png"; }
    // The key's text as written ("<missing>" without the key); an empty value reads empty.
    static std::string VideoSetup(const std::string& key) {
        std::ifstream in(IniUtils::IniFile::GetVideoIniPath());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        }
        return "<missing>";
    }
    static std::string Position(int count, int index) {
        return "setStrokeDialogImagePosition( " + std::to_string(count) + ", " +
               std::to_string(index) + " );";
    }

    fs::path root, folder;
    Farrowby engine;
    std::vector<std::string> page;
    std::vector<int> posted;
};

TEST_F(StrokeImagesTabTest, AnEmptyFolderStillTellsTheVideoProgramAndASecondShowHides) {
    StrokeEntryDlg tab(nullptr, Links());
    tab.OnShowImages();
    EXPECT_TRUE(g_strokeImagesShown);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(VideoSetup("StrokeImageDirectoryAndExt"), folder.string() + ";*.png");
    EXPECT_EQ(posted, std::vector<int>{17});

    tab.OnFirst();
    EXPECT_EQ(VideoSetup("ShareImagePath"), "");
    EXPECT_EQ(posted, (std::vector<int>{17, 16}));
    EXPECT_EQ(page, std::vector<std::string>{Position(0, -1)});

    tab.OnShowImages();
    EXPECT_FALSE(g_strokeImagesShown);
    EXPECT_EQ(posted.back(), 18);
    EXPECT_EQ(engine.CallsNamed("RemoveStrokeImages").size(), 1u);
}

TEST_F(StrokeImagesTabTest, ThePicturesAreSteppedThroughInsideTheirFolderOnly) {
    for (const char* name : {"b.png", "a.png", "c.png", "notes.txt", "back\\slash.png", "d:e.png"})
        Touch(folder / name);
    const fs::path outside = root / "elsewhere.png";
    Touch(outside);
    fs::create_symlink(outside, folder / "link.png");

    StrokeEntryDlg tab(nullptr, Links());
    tab.OnShowImages();
    ASSERT_EQ(tab.Files().GetCount(), 3);  // a, b, c: the others are refused
    EXPECT_EQ(page.back(), Position(3, 0));
    tab.OnNext();
    tab.OnNext();
    EXPECT_EQ(VideoSetup("ShareImagePath"), (folder / "c.png").string());
    EXPECT_EQ(tab.GetCurrentImageFileName().str(), "c.png");
    const size_t sent = posted.size();
    tab.OnNext();  // on the last picture: nothing
    EXPECT_EQ(posted.size(), sent);
    tab.OnPrev();
    tab.OnPrev();
    tab.OnPrev();  // on the first: nothing
    EXPECT_EQ(page.back(), Position(3, 0));
    EXPECT_EQ(tab.GetCurrentImageFileName().str(), "a.png");

    // The video program moved on: the position follows, the picture is not shared again.
    const size_t shared = posted.size();
    tab.SelectImageByPath(CString((folder / "b.png").string()));
    EXPECT_EQ(page.back(), Position(3, 1));
    tab.SelectImageByPath(CString((folder / "B.png").string()));
    EXPECT_EQ(page.back(), Position(3, -1));
    EXPECT_EQ(posted.size(), shared);

    // Showing again after hiding starts at the first picture without reading the folder.
    tab.OnShowImages();
    Touch(folder / "e.png");
    tab.OnShowImages();
    EXPECT_EQ(page.back(), Position(3, 0));
}

TEST_F(StrokeImagesTabTest, TheTabIsMadeByItsFactoryAndClearsTheShownFlag) {
    CWnd panel;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, "Panel", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    {
        std::unique_ptr<CWnd> tab =
            advanced_controls::MakeStrokeImagesTab(station_composition::PanelLinks().strokeImages);
        auto* stroke = dynamic_cast<StrokeEntryDlg*>(tab.get());
        ASSERT_NE(stroke, nullptr);
        ASSERT_TRUE(stroke->Create(StrokeEntryDlg::IDD, &panel));
        EXPECT_NE(GetDlgItem(stroke->GetSafeHwnd(), StrokeEntryDlg::IDC_PREV), nullptr);
        g_strokeImagesShown = true;
    }
    EXPECT_FALSE(g_strokeImagesShown);
}

}  // namespace
