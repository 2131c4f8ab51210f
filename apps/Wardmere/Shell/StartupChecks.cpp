/*
 * Works out start-up decisions from values passed in or read from the INI file, and shows the
 * message boxes for two fatal cases. ReadHangCheckTimeoutMs supplies the number that
 * SecondStartWaitMs turns into a wait. The functions keep no state of their own, and the two that
 * show a box leave ending the program to their caller.
 */
#include "apps/Wardmere/Shell/StartupChecks.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/MessageBox.h"

namespace StartupChecks {

namespace {
constexpr DWORD kCheckIntervalMs = 10000;
constexpr DWORD kChecksDuringPreAllocation = 21;
}  // namespace

// The division drops the remainder: 45000 gives 4 checks and a wait of 40000 ms. 5000 gives 0
// checks and is raised to 10000, while -1 gives 21 checks, or 210000 ms.
DWORD SecondStartWaitMs(int hangCheckTimeoutMs) {
    const DWORD checks = hangCheckTimeoutMs < 0
                             ? kChecksDuringPreAllocation
                             : static_cast<DWORD>(hangCheckTimeoutMs) / kCheckIntervalMs;
    return std::max<DWORD>(kCheckIntervalMs, checks * kCheckIntervalMs);
}

int ReadHangCheckTimeoutMs() {
    // -1 is also the default passed to the read, so a missing key selects the pre-allocation case
    // in SecondStartWaitMs.
    int timeout = -1;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "HangCheckTimeoutMs",
                        &timeout, -1, 256);
    return timeout;
}

int RobotBlockedMilliseconds(int configured) {
    return configured < 1 ? 1000 : configured;
}

// Both manufacturer strings must contain the name, matched with its exact case anywhere in the
// text; one match is not enough.
bool IsOneProcessorParallels(unsigned processors, const std::string& systemManufacturer,
                             const std::string& biosManufacturer) {
    return processors == 1 && systemManufacturer.find("Parallels") != std::string::npos &&
           biosManufacturer.find("Parallels") != std::string::npos;
}

bool CheckSystemName(const std::string& systemName) {
    if (!systemName.empty()) return true;
    QX_LOG("%s", "Return. End due to no system name.");
    MessageBoxA(nullptr, kNoSystemNameText, nullptr, MB_ICONERROR);
    return false;
}

void ReportNoAuthenticationMode(FMS2UserAuthentication* auth, const UIManager& uiManager,
                                bool hasInternet) {
    std::string title, text, details;
    int subType = 0;
    if (hasInternet) {
        FMS2UserAuthentication::GetServerUnreachableTexts(title, text, true);
        QX_LOG("%s", "ERROR: No Tethra.");
        details =
            "No Authentication and Connectivity mode available, exiting app (cannot reach FMS2, Internet OK).";
        subType = 2;
    } else {
        FMS2UserAuthentication::GetConnectivityErrorTexts(title, text, true);
        QX_LOG("%s", "ERROR: No internet.");
        details =
            "No Authentication and Connectivity mode available, exiting app (no Internet access).";
        subType = 1;
    }
    // Both texts end with the technical-support sentence already.
    if (auth) auth->ReportLoginFailure(details, subType, "");
    const std::string caption = uiManager.GetText(127) + " - " + title;
    text += " The application will now exit.";
    QX_LOG("%s", "Return. ERROR: End due to invalid authentication type.");
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONWARNING);
}

}  // namespace StartupChecks
