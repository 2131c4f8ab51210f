// The engine settings that start-up prepares, read from the application object in-process
// (this test program is a browser process: no engine switch on its command line).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Brisolt/IniUtils.h"
#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/WardmereApp.h"
#include "cef/CefApp.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace fs = std::filesystem;

// Gives each test an empty root folder of its own. The application object is the global theApp,
// shared by the tests in this process, so each test must end what it started.
class WardmereAppSettings : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("wardmere-settings-" + std::to_string(getpid()));
        // A run that was killed may have left a folder under the same process id.
        fs::remove_all(root);
        fs::create_directories(root);
        // Must be set before a test asks for the ini or media path or starts theApp, so that those
        // paths lie under the temporary root.
        setenv("WARDMERE_ROOT", root.c_str(), 1);
    }
    void TearDown() override {
        // Ends the application before its folder is deleted.
        theApp.ExitInstance();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(WardmereAppSettings, DefaultsGiveCacheCookiesUserAgentAndNoRemoteDebugging) {
    EXPECT_FALSE(theApp.InitInstance());  // browser-process start-up is not part of this build
    EXPECT_EQ(g_processType, 0);
    EXPECT_FALSE(g_isSubProcess);
    // Stops the test here on null, because the next line dereferences the pointer.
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

TEST_F(WardmereAppSettings, IniTurnsOnRemoteDebuggingAndOffTheDiskCache) {
    const fs::path ini = IniUtils::IniFile::GetVIXAIniPath();
    // Both keys are written before InitInstance(), which prepares the settings checked below.
    ASSERT_TRUE(IniUtils::WriteValue(ini, "EngineeringOnly", "CefRemoteDbg", true));
    ASSERT_TRUE(IniUtils::WriteValue(ini, "System", "UseCefCache", false));
    const fs::path media = QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false);
    fs::create_directories(media);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before start-up.
    std::ofstream(media / "MediaQueue.dat") << "queued";

    EXPECT_FALSE(theApp.InitInstance());
    const CefSettings& s = *theApp.GetCefSettings();
    EXPECT_EQ(s.remote_debugging_port, 8088);
    EXPECT_TRUE(s.cache_path.ToString().empty());
    // InitInstance() returned false, yet its clearing of the queued media has already happened.
    EXPECT_FALSE(fs::exists(media / "MediaQueue.dat"));
}
