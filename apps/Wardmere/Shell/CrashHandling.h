#pragma once
// Crash handling of the station's processes (WardmereApp's crash callbacks and the browser
// process's pre-dump, CrashHandling.cpp): message numbers, the texts, and the checks on
// crash messages that arrive from other processes.

#include <optional>
#include <string>

#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "win32/Types.h"

// Exit code of the browser process ended by another process's crash; a crash is never a
// success (0).
constexpr UINT kCrashTerminationExitCode = 3;

// The termination message has been handed out or shown in this process (once at most).
extern bool g_crashMessageShown;

namespace crashhandling {

// The termination message of the main program named `programName`.
void BuildTerminationMessage(const std::string& programName, const std::string& supportContact,
                             std::string& caption, std::string& text);

// The fleet report of another process's crash; empty names and a missing version are left out.
std::string BuildCrashReportText(const std::string& computerName, const std::string& userName,
                                 bool simulatedCrash, const std::string& processText,
                                 const std::string& executable,
                                 const std::optional<std::string>& version);

// Whether a process may send the station its crash messages (the pre-dump, the crash request):
// this process, or one running a program of the product (any of QxApps' programs, the
// engine's sub-processes included).
bool IsProductProcess(DWORD processId);

// The pre-dump of a renderer is acted on only after the engine has reported a renderer of
// ours terminated (it may arrive before or after the message). These hold that state; any
// thread.
void NoteRendererTerminated();
bool HasRendererTerminated();
// Tests start again from a clean state.
void ResetForTesting();

}  // namespace crashhandling
