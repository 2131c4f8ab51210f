#pragma once
// Opening documents and addresses with the desktop's default application, through the shell
// action of the Windows layer (xdg-open when run; tests install win32::SetShellHandler and
// read what was asked).

#include <string>

#include "win32/Types.h"

class ShellExecuteUtils {
public:
    // Runs the shell action and tells whether it succeeded (result above 32).
    static bool ShellExecuteAndCheckResult(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                           LPCSTR directory, int showCommand);
    // Opens the target on a detached worker thread; the outcome is only logged.
    static void OpenWithDefaultAppOnThread(const std::string& target);
};
