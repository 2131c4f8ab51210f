#include <gtest/gtest.h>

#include <thread>

#include "Brisolt/CustomProtocolProxyUtils.h"
#include "Brisolt/QxApps.h"
#include "support/TempProductRoot.h"
#include "win32/NamedPipe.h"

namespace {

// Whether a process of that executable shows up within 5 s (a started program needs a moment
// before it runs its own file).
bool WaitForRunning(const std::filesystem::path& executable) {
    for (int i = 0; i < 500; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code ec;
            if (std::filesystem::read_symlink(entry.path() / "exe", ec) == executable) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(QxApps, StartsAndTerminatesAProgramOfTheProduct) {
    TempProductRoot root;
    const auto programs = root.Path() / "programs";
    std::filesystem::create_directories(programs);
    std::filesystem::copy_file("/bin/sleep", programs / "Updater");
    std::filesystem::permissions(programs / "Updater", std::filesystem::perms::owner_all);

    std::string error;
    ASSERT_TRUE(QxApps::StartupApp(error, QxApps::APP_UPDATER, programs, "30", 0, false)) << error;
    ASSERT_TRUE(WaitForRunning(programs / "Updater"));
    EXPECT_TRUE(QxApps::Terminate(QxApps::APP_UPDATER, 2000, false, false));
    EXPECT_TRUE(QxApps::Terminate(QxApps::APP_UPDATER, 100, false, false));  // nothing left to end

    // Close-all reaches only the programs that registered themselves as running (closing and
    // refusing programs: tests/apps/Wardmere); one started otherwise is left alone.
    ASSERT_TRUE(QxApps::StartupApp(error, QxApps::APP_UPDATER, programs, "30", 0, false)) << error;
    ASSERT_TRUE(WaitForRunning(programs / "Updater"));
    EXPECT_TRUE(QxApps::Shutdown(error, true)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(QxApps::Terminate(QxApps::APP_UPDATER, 2000, false, false));

    EXPECT_FALSE(QxApps::StartupApp(error, QxApps::APP_LOG_MONITOR, programs, "", 0, false));
    EXPECT_NE(error.find("Program not found"), std::string::npos);
    EXPECT_EQ(QxApps::GetInfo(QxApps::APP_WARDMERE).name, "Wardmere");
    EXPECT_TRUE(QxApps::GetInfo(99).name.empty());
}

TEST(CustomProtocolProxyUtils, ALinkDroppedByTheServerIsSentAgain) {
    TempProductRoot root;
    const std::string pipeName = CustomProtocolProxyUtils::PipeNameOf(QxApps::APP_WARDMERE);
    std::string received;
    std::thread server([&] {
        for (int cycle = 0; cycle < 2; ++cycle) {
            HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 4096, 4096,
                                           0, nullptr);
            ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
            ASSERT_TRUE(ConnectNamedPipe(pipe, nullptr));
            if (cycle == 1) {  // the first client is dropped unread
                char buffer[4096];
                DWORD read = 0;
                if (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr))
                    received.assign(buffer, read);
            }
            DisconnectNamedPipe(pipe);
            CloseHandle(pipe);
        }
    });
    EXPECT_TRUE(CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp("wardmere://open?room=4",
                                                                       QxApps::APP_WARDMERE));
    server.join();
    EXPECT_EQ(received, "wardmere://open?room=4");
}

}  // namespace

#include <pthread.h>

#include "Brisolt/ThreadName.h"

namespace {
TEST(ThreadName, KeepsTheFullNameAndGivesTheSystemTheThreadsOwn) {
    std::string full;
    char system[16] = {};
    std::thread([&] {
        SetCurrentThreadName("HangCheck Thread", "Vixa", false);
        full = GetCurrentThreadName();
        pthread_getname_np(pthread_self(), system, sizeof system);
    }).join();
    EXPECT_EQ(full, "Vixa HangCheck Thread");
    EXPECT_STREQ(system, "HangCheck Threa");
}
}  // namespace
