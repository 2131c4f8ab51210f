#pragma once
// The product's programs: names, files, main-window classes, and finding, starting and ending
// them. A program's main window is found by its window class (of this or another of the
// product's processes, win32 FindWindowA); a running program without windows is found by its
// executable among the current user's processes.

#include <filesystem>
#include <string>

#include "win32/Types.h"

class QxApps {
public:
    enum App : int {
        APP_WARDMERE = 0,      // the main program
        APP_TARNWICK = 1,      // URI-protocol registration tool
        APP_FENLOW = 2,        // URI-protocol proxy
        APP_ASHCOMBE = 3,      // close-all tool
        APP_VIDEO = 4,         // the separate video program
        APP_UPDATER = 6,       // the updater service
        APP_LOG_MONITOR = 14,  // the log monitor
    };

    struct Info {
        App app = APP_WARDMERE;
        std::string name;         // display name, also the executable's file name
        std::string windowClass;  // class of its main window; empty when it has none
    };

    // Info of a program; an unknown id gives an empty name.
    static Info GetInfo(int app);

    // The main window of the program, or null. The flag is accepted for callers and has no effect.
    static HWND FindWindowA(int app, bool flag);

    // Starts <folder>/<executable of app> with the Windows-style command line (arguments only).
    // False with an error text when it cannot be started.
    static bool StartupApp(std::string& errorText, int app, const std::filesystem::path& folder,
                           const std::string& commandLine, DWORD creationFlags, bool wait);

    // Ends the program's processes of the current user (not this process): asks them to end,
    // waits up to timeoutMs, then kills what is left. True when none is left running.
    static bool Terminate(int app, DWORD timeoutMs, bool flag1, bool flag2);

    // Closes every running program of the product except this process and other close-alls
    // (APP_ASHCOMBE, which would wait for this one as it waits for them): each program that
    // registered itself (RegisterRunningProgram) gets a WM_CLOSE to its main window through the
    // cross-process message path. With wait set, waits up to 10 s in all for them to end and
    // names the ones still running in errorText ("Failed to close: Wardmere (process 123).").
    // Nothing is killed: a program that refuses (it may hold unsaved work) stays. Without wait,
    // false only when a program could not be asked.
    static bool Shutdown(std::string& errorText, bool wait);

    // Registers this process as a running program of the product (in the runtime folder, until
    // it exits), so Shutdown finds it. Every program of the product calls it when it starts.
    static bool RegisterRunningProgram(int app);

    // This process's executable. The flags are accepted for callers and have no effect.
    static std::filesystem::path GetCurrentProcessExe(bool flag1, bool flag2);

    // Whether this installation is the partner edition; this build is not.
    static bool IsCavrelKz();
};
