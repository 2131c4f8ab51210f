// The engine settings that start-up prepares, read from the application object in-process
// (this test program is a browser process: no engine switch on its command line). Another
// station runs (it holds the instance mutex and answers at its window), so start-up hands over
// to it at the single-instance check, right after the settings were made.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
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

namespace fs = std::filesystem;

// A running station in a process of its own: the instance mutex and a main window that answers.
class OtherStation {
public:
    OtherStation() {
        int toHelper[2], fromHelper[2];
        if (pipe(toHelper) != 0 || pipe(fromHelper) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(toHelper[0], STDIN_FILENO);
            dup2(fromHelper[1], STDOUT_FILENO);
            execl(HUNG_STATION_EXE, HUNG_STATION_EXE, "starting", nullptr);
            _exit(127);
        }
        close(toHelper[0]);
        close(fromHelper[1]);
        // "locked", then (once told to go on) "ready" with its window up.
        m_holding = (write(toHelper[1], "go\n", 3) == 3);
        close(toHelper[1]);
        std::string said;
        char chunk[32];
        for (ssize_t n; said.find("ready") == std::string::npos &&
                        (n = read(fromHelper[0], chunk, sizeof chunk)) > 0;)
            said.append(chunk, static_cast<size_t>(n));
        close(fromHelper[0]);
        m_holding = m_holding && said == "locked\nready\n";
    }
    ~OtherStation() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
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
