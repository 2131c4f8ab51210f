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

namespace {

constexpr int kRobotTextMessageType = 2002;

}  // namespace

bool WardmereApp::IsThemeOverrideSet() const {
    return IsStandardUserInterface() && g_stationConfig.GetModernUiAlternativeVariant();
}

void WardmereApp::ChangeGlobalTheme(int variant) {
    if (!IsStandardUserInterface()) return;
    g_stationConfig.SetModernUiAlternativeVariant(variant == 1);
    QX_LOG("Theme variant set to %d.", variant);
}

void WardmereApp::LogSaveMediaEncryptedSetting() const {
    QX_LOG("Save media encrypted by default: %s.", GetUserPreferences()->saveMediaEncryptedByDefault ? "on" : "off");
}

bool WardmereApp::SendRobotPTZCommandMessage(int cameraIndex, int command, const std::string& value) {
    // The extra text goes after a blank only when there is one: "... -command 21" exactly.
    const std::string line = "ptz -cameraIndex " + std::to_string(cameraIndex) + " -command " + std::to_string(command) +
                             (value.empty() ? std::string() : " " + value);
    QX_LOG("Sending robot PTZ command: %s", line.c_str());
    return Gallwent::Inst().SendCommand(line, kRobotTextMessageType);
}

std::shared_ptr<VixaReferenceHelpManager> WardmereApp::GetReferenceHelpManager() const {
    // Made on first use: it reads the network environment, which start-up has settled by then.
    static const std::shared_ptr<VixaReferenceHelpManager> manager = std::make_shared<VixaReferenceHelpManager>();
    return manager;
}
