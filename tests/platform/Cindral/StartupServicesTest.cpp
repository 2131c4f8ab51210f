// The product's shared data keeps its agreed offsets; the internet check gets a real answer
// or none; firmware manufacturers come from the DMI files.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Brisolt/WmiHelper.h"
#include "Cindral/HttpUtils.h"
#include "Cindral/QxUtil.h"
#include "Cindral/ShareData.h"

TEST(ShareData, RecordExistsAfterInitAndKeepsItsOffsets) {
    ASSERT_TRUE(QxUtil::initShareData());
    ShareDataAutoMutex lock;
    SharedInfo* info = lock.Get();
    ASSERT_NE(info, nullptr);
    info->Write<double>(SharedInfo::kHeadPan, 12.5);
    info->Write<double>(SharedInfo::kHeadTilt, -3.0);
    info->Write<unsigned char>(SharedInfo::kVideoModeEnabled, 1);
    double pan = 0;
    // Checks literal byte positions instead of the constants, so that moving a constant fails
    // here: pan at 20, tilt eight bytes later at 28, the video flag at 453. The copy avoids
    // reading a double through a pointer that may not be aligned, as 20 is not a multiple of 8.
    std::memcpy(&pan, info->bytes + 20, sizeof(pan));
    EXPECT_EQ(pan, 12.5);
    EXPECT_EQ(info->Read<double>(28), -3.0);
    EXPECT_EQ(info->bytes[453], 1);
    // Past the end nothing is written or read.
    info->Write<double>(SharedInfo::kSize - 4, 1.0);
    EXPECT_EQ(info->Read<double>(SharedInfo::kSize - 4), 0.0);
}

TEST(HttpUtils, InternetCheckNeedsAnHttpAnswer) {
    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    // The system picks a free port, which must be known before the probe URL can be built.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    setenv("WARDMERE_INTERNET_PROBE_URL",
           ("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), 1);
    EXPECT_TRUE(HttpUtils::HasInternet(1500));
    server.stop();
    thread.join();
    EXPECT_FALSE(HttpUtils::HasInternet(500));  // nobody answers any more
    // Changing the environment while another thread reads it is not allowed, so pending requests
    // are finished before the variable is removed.
    HttpUtils::WaitForPendingRequests();
    unsetenv("WARDMERE_INTERNET_PROBE_URL");
}

TEST(WmiHelper, ManufacturersFromTheDmiFiles) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wm-dmi-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The line ends in a newline, which must not appear in the result. No other file is written,
    // so the BIOS query comes back empty and logs one line.
    std::ofstream(dir / "sys_vendor") << "Parallels Software International Inc.\n";
    setenv("WARDMERE_DMI_DIR", dir.c_str(), 1);
    std::vector<std::string> logged;
    WmiHelper wmi([&](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(wmi.GetSystemManufacturer(), "Parallels Software International Inc.");
    EXPECT_EQ(wmi.GetBiosManufacturer(), "");
    EXPECT_EQ(logged.size(), 1u);  // the missing BIOS file
    unsetenv("WARDMERE_DMI_DIR");
    std::filesystem::remove_all(dir);
}
