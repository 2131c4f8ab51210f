#pragma once
// The product root a test of the whole station starts under: fresh and short (the station
// stops when it cannot listen on its sockets, and a socket path holds at most 107 bytes), with
// the network environment's web-application host (App.Example.org), an app page that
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
    static int started = 0;  // one root per start: a thread a test left behind keeps its own
    const fs::path root = FreshProductRoot("station-" + std::to_string(++started));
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
