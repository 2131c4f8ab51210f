// Start-up of the program in each process type, run as the real executable.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace fs = std::filesystem;

namespace {

class WardmereStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("wardmere-start-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        setenv("WARDMERE_ROOT", root.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the program with the arguments; returns the wait status.
    int Run(const std::vector<std::string>& args) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            std::string exe = WARDMERE_EXE;
            argv.push_back(exe.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    std::string Log() {
        std::ifstream in(root / "logs" / "Wardmere.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path Ini() { return IniUtils::IniFile::GetVIXAIniPath(); }
    fs::path CacheFolder() { return root / "programdata" / "cache"; }
    bool AnyInstanceMutexFile() {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root / "run", ec))
            if (e.path().filename().string().find("Wardmere_Mutex") != std::string::npos) return true;
        return false;
    }

    fs::path root;
};

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

TEST_F(WardmereStartTest, SubProcessesEndWithExitCodeOneWithoutTheInstanceMutex) {
    struct Case { const char* typeSwitch; const char* logged; };
    const Case cases[] = {
        {"--type=renderer", "CEF Renderer process process starting."},
        {"--type=gpu-process", "CEF Other process process starting."},
        {"--type=utility", "CEF Other process process starting."},
        {"--type=zygote", "CEF Zygote process process starting."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExitCode(Run({c.typeSwitch})), 1) << c.typeSwitch;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.typeSwitch;
    }
    EXPECT_FALSE(AnyInstanceMutexFile());
    // Every process type sets up the REST schemes before the engine starts.
    EXPECT_NE(Log().find("Scheme handler factory for https://vixa registered: 1."), std::string::npos);
}

TEST_F(WardmereStartTest, BrowserProcessStopsWhereItsOwnStartUpBegins) {
    EXPECT_EQ(ExitCode(Run({})), 0);
    const std::string log = Log();
    // The every-process steps log in their order.
    size_t at = 0;
    for (const char* line :
         {"Enter. Begin (", "Requesting virtual camera creation from QXH Updater Service",
          "CEF Browser process process starting. Process ID = 0x",
          "Browser-process start-up is not part of this build; stopping here."}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST_F(WardmereStartTest, CacheFolderIsDeletedInEveryProcessTypeWhenNotUsed) {
    for (const char* type : {"--type=renderer", ""}) {
        fs::create_directories(CacheFolder() / "Default");
        std::ofstream(CacheFolder() / "Default" / "Cookies") << "c";

        ASSERT_TRUE(IniUtils::WriteValue(Ini(), "System", "UseCefCache", true));
        Run(*type ? std::vector<std::string>{type} : std::vector<std::string>{});
        EXPECT_TRUE(fs::exists(CacheFolder() / "Default" / "Cookies")) << type;

        ASSERT_TRUE(IniUtils::WriteValue(Ini(), "System", "UseCefCache", false));
        Run(*type ? std::vector<std::string>{type} : std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(CacheFolder())) << type;
    }
}

TEST_F(WardmereStartTest, CrashTestOfAnOtherProcessFiresOnceAndResetsTheKey) {
    ASSERT_TRUE(IniUtils::WriteValue(Ini(), "EngineeringOnly", "CrashOtherCefProcess", true));

    // A renderer is not an "other" process: it ignores the key.
    EXPECT_EQ(ExitCode(Run({"--type=renderer"})), 1);

    // The crash callback logs from the signal handler, as the crash handling means to; under
    // ThreadSanitizer the child must not count that as a finding and exit otherwise.
    const char* tsanOptions = std::getenv("TSAN_OPTIONS");
    const std::string previous = tsanOptions ? tsanOptions : "";
    setenv("TSAN_OPTIONS", (previous + " report_signal_unsafe=0").c_str(), 1);
    const int crashed = Run({"--type=gpu-process"});
    setenv("TSAN_OPTIONS", previous.c_str(), 1);
    ASSERT_TRUE(WIFSIGNALED(crashed));
    EXPECT_EQ(WTERMSIG(crashed), SIGSEGV);
    bool stillSet = true;
    ASSERT_TRUE(IniUtils::ReadValue(Ini(), "EngineeringOnly", "CrashOtherCefProcess", &stillSet, true, 16));
    EXPECT_FALSE(stillSet);
    EXPECT_NE(Log().find("A crash has occurred on the \"Other\" CEF process. Bypassing crashing the "
                         "Browser process."),
              std::string::npos);
    EXPECT_FALSE(fs::is_empty(root / "logs" / "crashes"));

    EXPECT_EQ(ExitCode(Run({"--type=gpu-process"})), 1);  // once only
}
