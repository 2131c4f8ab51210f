#pragma once
// The product root a test of the whole station starts under: fresh and named after the running
// test, with the network environment's web-application host (App.Example.org), an app page that
// holds `pageText`, one 1920 x 1080 primary display and a message queue for this thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Anvelle/NetworkEnvironment.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "win32/Display.h"
#include "win32/MessageLoop.h"

namespace testing_support {
inline win32::DisplayConfig PrimaryMonitor(LONG width, LONG height) {
    win32::DisplayConfig monitor;
    monitor.width = static_cast<DWORD>(width);
    monitor.height = static_cast<DWORD>(height);
    monitor.stateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
    return monitor;
}

inline std::filesystem::path FreshStationRoot(const std::string& pageText) {
    namespace fs = std::filesystem;
    const fs::path root =
        FreshProductRoot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "config");
    std::ofstream(NetworkEnvironment::ConfigFilePath())
        << R"({"services": [{"service": 6, "platform": 0, "host": "App.Example.org"}]})";
    const fs::path app = root / "programs" / "WebAssets" / "app";
    fs::create_directories(app);
    std::ofstream(app / "index.html") << pageText;
    win32::SetDisplays({PrimaryMonitor(1920, 1080)});
    win32::EnsureMessageQueue();
    return root;
}
}  // namespace testing_support
