/*
 * Looks up, starts and ends the product's programs, with kApps as the one table behind them all.
 * Terminate finds processes by executable name in /proc and signals them, while Shutdown goes
 * through the list of registered programs and only posts close messages to their windows. Both
 * then poll until the processes are gone or a deadline passes.
 */
#include "Brisolt/QxApps.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "Anvelle/Logger.h"
#include "Brisolt/RunningPrograms.h"
#include "win32/Process.h"
#include "win32/Window.h"

namespace {

struct AppEntry {
    QxApps::App app;
    const char* name;
    const char* windowClass;
};

// An empty window class marks a program without a main window. The name doubles as the
// executable's file name, so changing it affects StartupApp and Terminate as well.
const AppEntry kApps[] = {
    {QxApps::APP_WARDMERE, "Wardmere", "WardmereMainFrame"},
    {QxApps::APP_TARNWICK, "Tarnwick", ""},
    {QxApps::APP_FENLOW, "Fenlow", ""},
    {QxApps::APP_ASHCOMBE, "Ashcombe", ""},
    {QxApps::APP_VIDEO, "Jandrel", "JandrelVideoWindow"},
    {QxApps::APP_UPDATER, "Updater", ""},
    {QxApps::APP_LOG_MONITOR, "LogMonitor", ""},
};

// A process is gone when it has ended or only waits to be reaped.
bool IsRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    // The line looks like "123 (my prog) S 1 ...". The name in parentheses may itself hold blanks
    // or ')', so the search runs from the end; the state letter stands two characters after the
    // last ')'.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

// Processes of the current user (not this one) whose executable has the given file name.
std::vector<pid_t> FindProcesses(const std::string& executable) {
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Keeps only entries that are numbers throughout: "self" parses as 0 and "12ab" leaves a
        // rest at end. This process is left out so that Terminate cannot signal its own caller.
        if (pid <= 0 || *end || pid == ::getpid()) continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        struct stat info {};
        // A process may end between readdir and stat; the failed stat then just skips it.
        if (::stat(base.c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink(base + "/exe", ec);
        if (!ec && exe.filename() == executable && IsRunning(static_cast<pid_t>(pid)))
            pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return pids;
}

// Tests at least once even with a timeout of 0, and returns true at once for an empty list. The
// steady clock keeps the deadline unaffected by changes of the system time.
bool WaitUntilGone(const std::vector<pid_t>& pids, DWORD timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool any = false;
        for (const pid_t pid : pids) any = any || IsRunning(pid);
        if (!any) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

QxApps::Info QxApps::GetInfo(int app) {
    for (const auto& entry : kApps)
        if (entry.app == app) return {entry.app, entry.name, entry.windowClass};
    return {};
}

HWND QxApps::FindWindowA(int app, bool /*flag*/) {
    const Info info = GetInfo(app);
    // A null class name would match windows of any class, so a program without a class must never
    // reach the search.
    if (info.windowClass.empty()) return nullptr;
    return ::FindWindowA(info.windowClass.c_str(), nullptr);
}

bool QxApps::StartupApp(std::string& errorText, int app, const std::filesystem::path& folder,
                        const std::string& commandLine, DWORD creationFlags, bool wait) {
    const Info info = GetInfo(app);
    if (info.name.empty()) {
        errorText = "Unknown program " + std::to_string(app) + ".";
        return false;
    }
    const auto program = folder / info.name;
    if (::access(program.c_str(), X_OK) != 0) {
        errorText = "Program not found: " + program.string();
        QX_LOG("ERROR: %s", errorText.c_str());
        return false;
    }
    // The quotes keep a path with blanks together as the first argument; the caller's text follows
    // as it is and must bring its own quoting.
    std::string line = "\"" + program.string() + "\"";
    if (!commandLine.empty()) line += " " + commandLine;
    STARTUPINFOA startup{};
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable command line, hence line.data() on a local string.
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, creationFlags,
                        nullptr, nullptr, &startup, &process)) {
        errorText = "Failed to start " + program.string() + " (error " +
                    std::to_string(GetLastError()) + ").";
        QX_LOG("ERROR: %s", errorText.c_str());
        return false;
    }
    // Waits without a time limit, and the program's exit code is not looked at: true means only
    // that it was started.
    if (wait) WaitForSingleObject(process.hProcess, INFINITE);
    // Closing the handles releases them but does not end the started program.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool QxApps::Terminate(int app, DWORD timeoutMs, bool, bool) {
    const Info info = GetInfo(app);
    if (info.name.empty()) return false;
    // The list is taken once, and both signals and both waits use it; a process started later is
    // neither signalled nor waited for. No match counts as success.
    const auto pids = FindProcesses(info.name);
    for (const pid_t pid : pids) ::kill(pid, SIGTERM);
    if (WaitUntilGone(pids, timeoutMs)) return true;
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, but the kernel still needs a moment to end the process, so up to 2
    // more seconds are allowed on top of timeoutMs.
    const bool gone = WaitUntilGone(pids, 2000);
    if (!gone) QX_LOG("ERROR: %s did not end.", info.name.c_str());
    return gone;
}

bool QxApps::Shutdown(std::string& errorText, bool wait) {
    errorText.clear();
    std::string notAsked;
    // Another close-all is not a program to close: each would wait for the other to end.
    auto programs = brisolt::ListRunningPrograms();
    std::erase_if(programs, [](const brisolt::RunningProgram& program) {
        return program.app == APP_ASHCOMBE;
    });
    for (const auto& program : programs) {
        const Info info = GetInfo(program.app);
        // Searched by process as well as class, so two running copies of one program each get
        // their own message.
        HWND mainWindow = brisolt::MainWindowOfProcess(program.pid, info.windowClass);
        if (mainWindow && PostMessageA(mainWindow, WM_CLOSE, 0, 0)) {
            QX_LOG("Asked %s (process %d) to close.", info.name.c_str(),
                   static_cast<int>(program.pid));
        } else {
            QX_LOG("WARNING: %s (process %d) has no main window to ask to close.",
                   info.name.c_str(), static_cast<int>(program.pid));
            notAsked += (notAsked.empty() ? "" : ", ") + info.name;
        }
    }
    // Without wait the result tells only whether the requests were posted, not whether the
    // programs ended.
    if (!wait) {
        if (!notAsked.empty()) errorText = "Could not ask to close: " + notAsked + ".";
        return notAsked.empty();
    }
    // One deadline for all programs together: three slow ones still take 10 seconds, not 30.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool anyRunning = false;
        for (const auto& program : programs)
            anyRunning = anyRunning || brisolt::IsProcessRunning(program.pid);
        if (!anyRunning || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Checked afresh after the loop, so a program that ended at the last moment is not reported.
    // One that could not be asked but ended anyway does not count as a failure here.
    for (const auto& program : programs) {
        if (!brisolt::IsProcessRunning(program.pid)) continue;
        errorText += (errorText.empty() ? "Failed to close: " : ", ") + GetInfo(program.app).name +
                     " (process " + std::to_string(program.pid) + ")";
    }
    if (!errorText.empty()) {
        errorText += ".";
        QX_LOG("ERROR: %s", errorText.c_str());
    }
    return errorText.empty();
}

std::filesystem::path QxApps::GetCurrentProcessExe(bool, bool) {
    std::error_code ec;
    // With the error code overload a failure gives an empty path instead of an exception.
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

bool QxApps::IsCavrelKz() {
    return false;
}
