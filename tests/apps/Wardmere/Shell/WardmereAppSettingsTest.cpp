// The engine settings that start-up prepares, read from the application object in-process
// (this test program is a browser process: no engine switch on its command line). Another
// "station" holds the instance mutex (without a window), so start-up stops at the
// single-instance check, right after the settings were made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "Anvelle/NamedMutex.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "cef/CefApp.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace fs = std::filesystem;

// Holds the station's instance mutex on a thread of its own, as a running station would.
class OtherStation {
public:
    OtherStation() {
        std::promise<bool> taken;
        auto takenFuture = taken.get_future();
        m_thread = std::thread([this, &taken] {
            NamedMutex mutex("Quellin_Wardmere_Mutex", false, false);
            taken.set_value(mutex.Take(0));
            m_release.get_future().wait();
            mutex.Give();
        });
        m_holding = takenFuture.get();
    }
    ~OtherStation() {
        m_release.set_value();
        m_thread.join();
    }
    bool Holding() const { return m_holding; }

private:
    std::promise<void> m_release;
    std::thread m_thread;
    bool m_holding = false;
};

class WardmereAppSettings : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("wardmere-settings-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        setenv("WARDMERE_ROOT", root.c_str(), 1);
    }
    void TearDown() override {
        theApp.ExitInstance();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(WardmereAppSettings, DefaultsGiveCacheCookiesUserAgentAndNoRemoteDebugging) {
    OtherStation other;
    ASSERT_TRUE(other.Holding());
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(g_processType, 0);
    EXPECT_FALSE(g_isSubProcess);
    ASSERT_NE(theApp.GetCefSettings(), nullptr);
    const CefSettings& s = *theApp.GetCefSettings();
    const fs::path programData = QxPaths::PathStr(QXHPath::QXHPATH_PROGRAM_DATA, false);
    EXPECT_EQ(s.remote_debugging_port, 0);
    EXPECT_EQ(s.persist_session_cookies, 1);
    EXPECT_EQ(s.user_agent_product.ToString(), "Chrome/138.0.7204.50 MorvessaVuradiWinVIXA/9.0.0");
    EXPECT_EQ(s.cache_path.ToString(), (programData / "cache").string());
    EXPECT_EQ(s.log_file.ToString(), (programData / "Logs" / "debug.log").string());
    EXPECT_EQ(s.log_severity, LOGSEVERITY_DEFAULT);
    ASSERT_TRUE(theApp.GetProcessApp());
    EXPECT_TRUE(theApp.GetProcessApp()->GetBrowserProcessHandler());
    EXPECT_TRUE(theApp.m_mervalt.Get());
}

// The second start leaves the running station's cache folder and media queue alone.
TEST_F(WardmereAppSettings, IniTurnsOnRemoteDebuggingAndOffTheDiskCache) {
    OtherStation other;
    ASSERT_TRUE(other.Holding());
    const fs::path ini = IniUtils::IniFile::GetVIXAIniPath();
    ASSERT_TRUE(IniUtils::WriteValue(ini, "EngineeringOnly", "CefRemoteDbg", true));
    ASSERT_TRUE(IniUtils::WriteValue(ini, "System", "UseCefCache", false));
    const fs::path media = QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false);
    fs::create_directories(media);
    std::ofstream(media / "MediaQueue.dat") << "queued";
    const fs::path cache = QxPaths::PathStr(QXHPath::QXHPATH_PROGRAM_DATA, false) / "cache";
    fs::create_directories(cache);

    EXPECT_FALSE(theApp.InitInstance());
    const CefSettings& s = *theApp.GetCefSettings();
    EXPECT_EQ(s.remote_debugging_port, 8088);
    EXPECT_TRUE(s.cache_path.ToString().empty());
    EXPECT_TRUE(fs::exists(media / "MediaQueue.dat"));
    EXPECT_TRUE(fs::exists(cache));
}
