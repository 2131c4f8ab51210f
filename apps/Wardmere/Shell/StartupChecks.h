#pragma once
// Decisions of the browser process's start-up, kept apart from the application object so
// each can be tested with a table: how long a second start waits for the running station,
// the robot-blocked time, the one-processor virtual-machine warning, and the two stops with
// their message boxes (no system name, no usable authentication mode).

#include <string>

#include "win32/Types.h"

class FMS2UserAuthentication;
class UIManager;

namespace StartupChecks {

// The hang check of a running station sends one check every 10 s and gives up after N
// unanswered ones in a row (21 while its streaming pre-allocation may still run when
// HangCheckTimeoutMs is negative, else HangCheckTimeoutMs / 10000). A second start must wait
// at least that long before it counts the running station as hung, and never less than 10 s.
DWORD SecondStartWaitMs(int hangCheckTimeoutMs);
// [System] HangCheckTimeoutMs of the main INI (default -1).
int ReadHangCheckTimeoutMs();

// [System] RobotBlockedMilliseconds: values below 1 become 1000.
int RobotBlockedMilliseconds(int configured);

// True when the warning must be shown: one processor and both manufacturers name Parallels.
bool IsOneProcessorParallels(unsigned processors, const std::string& systemManufacturer,
                             const std::string& biosManufacturer);
constexpr const char* kParallelsWarning =
    "We've detected that you're running Wardmere using Parallels software, with only one CPU configured. "
    "Morvessa Vuradi recommends configuring Parallels to use at least two CPUs or you may experience "
    "connectivity problems with certain endpoints.  Are you sure you wish to continue?";

constexpr const char* kNoSystemNameText =
    "No system name found. Program cannot run.\nPlease make sure there is a Wardmere.ini file with a system name.";
// Logs "Return. End due to no system name." and shows the error box when systemName is
// empty; true when start-up may go on.
bool CheckSystemName(const std::string& systemName);

// The box of a start-up without usable authentication mode: texts by internet reachability,
// the failure reported to the fleet service, the box shown. Always means: stop.
void ReportNoAuthenticationMode(FMS2UserAuthentication* auth, const UIManager& uiManager,
                                bool hasInternet);

}  // namespace StartupChecks
