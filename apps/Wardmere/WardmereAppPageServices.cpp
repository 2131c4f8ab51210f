// The application object's services that the page's REST routes use: theme, auto-logout
// time, the robot camera command, restart and the reference help.

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <unistd.h>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Globals.h"
#include "apps/Wardmere/UiDispatcher.h"
#include "apps/Wardmere/UserPreferences.h"
#include "apps/Wardmere/VixaReferenceHelpManager.h"
#include "apps/Wardmere/WardmereApp.h"
#include "win32/Constants.h"
#include "win32/Window.h"

extern char** environ;

namespace {

constexpr int kRobotTextMessageType = 2002;

std::atomic<bool> g_restartRequested{false};
std::mutex g_relauncherMutex;
std::function<bool(const std::vector<std::string>&)> g_relauncher;

// This process's own arguments, as the kernel holds them.
std::vector<std::string> OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return args;
}

bool SpawnDetached(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The new instance must not inherit this one's lock files or sockets: they are opened
    // close-on-exec by the layers that own them.
    return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace

bool WardmereApp::IsThemeOverrideSet() const {
    return IsStandardUserInterface() && g_stationConfig.GetModernUiAlternativeVariant();
}

void WardmereApp::ChangeGlobalTheme(int variant) {
    if (!IsStandardUserInterface()) return;
    g_stationConfig.SetModernUiAlternativeVariant(variant == 1);
    QX_LOG("Theme variant set to %d.", variant);
}

void WardmereApp::SetAutoLogoutMinutes(int minutes) {
    m_autoLogoutMinutes = m_allowedAutoLogoutMinutes.count(minutes) ? minutes : 15;
    QX_LOG("Auto-logout time set to %d minutes.", m_autoLogoutMinutes);
}

void WardmereApp::LogSaveMediaEncryptedSetting() const {
    QX_LOG("Save media encrypted by default: %s.", GetUserPreferences()->saveMediaEncryptedByDefault ? "on" : "off");
}

bool WardmereApp::SendRobotPTZCommandMessage(int cameraIndex, int command, const std::string& value) {
    const std::string line = "ptz -cameraIndex " + std::to_string(cameraIndex) + " -command " + std::to_string(command) + " " + value;
    QX_LOG("Sending robot PTZ command: %s", line.c_str());
    return Gallwent::Inst().SendCommand(line, kRobotTextMessageType);
}

void WardmereApp::Restart(bool stopUpdater, bool stopLogMonitor, bool startLogMonitor, bool startUpdater) {
    QX_LOG("Restart requested (updater stop %d, log monitor stop %d, log monitor start %d, updater start %d; "
           "no updater or log monitor runs in this build).",
           stopUpdater, stopLogMonitor, startLogMonitor, startUpdater);
    g_restartRequested = true;
    // The main frame's close runs the normal shutdown; the relaunch follows at exit.
    const bool closing = UiDispatcher::Run([] {
        if (HWND mainWindow = UiDispatcher::MainWindow()) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
    });
    if (!closing) QX_LOG("%s", "No main frame to close for the restart.");
}

bool WardmereApp::IsRestartRequested() const { return g_restartRequested; }

bool WardmereApp::RelaunchIfRequested() {
    if (!g_restartRequested.exchange(false)) return false;
    std::function<bool(const std::vector<std::string>&)> relauncher;
    {
        std::lock_guard<std::mutex> lock(g_relauncherMutex);
        relauncher = g_relauncher;
    }
    const std::vector<std::string> args = OwnArguments();
    const bool started = relauncher ? relauncher(args) : SpawnDetached(args);
    QX_LOG("Relaunch %s.", started ? "started" : "failed");
    return started;
}

void WardmereApp::SetRelauncher(std::function<bool(const std::vector<std::string>&)> relauncher) {
    std::lock_guard<std::mutex> lock(g_relauncherMutex);
    g_relauncher = std::move(relauncher);
}

std::shared_ptr<VixaReferenceHelpManager> WardmereApp::GetReferenceHelpManager() const {
    // Made on first use: it reads the network environment, which start-up has settled by then.
    static const std::shared_ptr<VixaReferenceHelpManager> manager = std::make_shared<VixaReferenceHelpManager>();
    return manager;
}
