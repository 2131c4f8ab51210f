// The engine settings that start-up prepares, read from the application object in-process
// (this test program is a browser process: no engine switch on its command line). Another
// station runs (it holds the instance mutex and answers at its window), so start-up hands over
// to it at the single-instance check, right after the settings were made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Brisolt/IniUtils.h"
#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "cef/CefApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StartingStation.h"

namespace fs = std::filesystem;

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
    StartingStation other;  // running once its window is up
    ASSERT_TRUE(other.Locked() && other.Go());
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
    StartingStation other;  // running once its window is up
    ASSERT_TRUE(other.Locked() && other.Go());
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
