/*
 * Wraps the shell's open action, turning its result into a bool, and offers a variant that does
 * not make the caller wait for it.
 */
#include "Cindral/ShellExecuteUtils.h"

#include <cstdint>
#include <thread>

#include "Anvelle/Logger.h"
#include "win32/Constants.h"
#include "win32/Process.h"

bool ShellExecuteUtils::ShellExecuteAndCheckResult(HWND window, LPCSTR verb, LPCSTR file,
                                                   LPCSTR parameters, LPCSTR directory,
                                                   int showCommand) {
    const HINSTANCE result = ShellExecuteA(window, verb, file, parameters, directory, showCommand);
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

void ShellExecuteUtils::OpenWithDefaultAppOnThread(const std::string& target) {
    // The target is captured by value because the detached thread can outlive the caller's string.
    std::thread([target] {
        if (!ShellExecuteAndCheckResult(nullptr, "open", target.c_str(), nullptr, nullptr,
                                        SW_SHOWNORMAL))
            QX_LOG("Failed to open \"%s\" with the default application.", target.c_str());
    }).detach();
}
