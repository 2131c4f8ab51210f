// Later windows of the station's Chromium are asked of the running Chromium as app windows:
// what the hand-over start is given and how its end is read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chromium/AppWindow.h"

namespace {

namespace fs = std::filesystem;
using chromium_engine::AppWindowAddress;
using chromium_engine::AppWindowArguments;
using chromium_engine::RunHandOver;

bool Has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

TEST(AppWindowTest, HandOverAsksTheProfilesChromiumForAnAppWindowOfTheProductsClass) {
    const auto args = AppWindowArguments("/root/engine/chromium-profile", AppWindowAddress(2));
    EXPECT_TRUE(Has(args, "--user-data-dir=/root/engine/chromium-profile"));
    EXPECT_TRUE(Has(args, "--app=" + AppWindowAddress(2)));
    EXPECT_TRUE(Has(args, "--class=Wardmere"));
    // Nothing of its own: no DevTools pipe (there is none to hand it), no headless browser.
    for (const auto& arg : args) {
        EXPECT_EQ(arg.find("remote-debugging"), std::string::npos) << arg;
        EXPECT_EQ(arg.find("headless"), std::string::npos) << arg;
    }
    EXPECT_EQ(AppWindowAddress(1).rfind("data:text/html,%3Ctitle%3EWardmere%3C/title%3E", 0), 0u);
    EXPECT_NE(AppWindowAddress(1), AppWindowAddress(2));
}

class HandOverProgram : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("wm-handover-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Script(const std::string& body) {
        const fs::path path = folder / "chromium";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0700);
        return path.string();
    }
    std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder;
};

TEST_F(HandOverProgram, SucceedsOnlyWhenTheStartEndsWellWithinItsBound) {
    const std::string log = (folder / "chromium.log").string();
    const std::string handedOver =
        Script("echo \"$@\" > " + (folder / "args").string() + "; echo forwarded");
    EXPECT_TRUE(RunHandOver(handedOver, {"--app=data:text/html,", "--class=Wardmere"}, log,
                            std::chrono::seconds(30)));
    EXPECT_EQ(Read(folder / "args"), "--app=data:text/html, --class=Wardmere\n");
    EXPECT_EQ(Read(log), "forwarded\n");  // its output goes to Chromium's log

    EXPECT_FALSE(RunHandOver(Script("exit 3"), {}, log, std::chrono::seconds(30)));
    EXPECT_FALSE(RunHandOver((folder / "missing").string(), {}, log, std::chrono::seconds(30)));
    // A start that became a Chromium of its own instead of handing over is ended at the bound.
    EXPECT_FALSE(RunHandOver(Script("exec sleep 60"), {}, log, std::chrono::milliseconds(200)));
}

}  // namespace
