/*
 * Keeps one marker file per running program and reads the folder back to find which of them are
 * alive. RegisterRunningProgram writes the caller's file and arranges its removal at exit;
 * ListRunningPrograms checks each file against /proc, deletes stale ones and returns the rest. Pid
 * and start time together identify a process, so a file left by a crash does not match a later
 * process with the same pid.
 */
#include "Brisolt/RunningPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "os/File.h"
#include "win32/RemoteWindows.h"
#include "win32/RuntimeFolder.h"

namespace brisolt {
namespace {

// Field 22 of /proc/<pid>/stat (start time in clock ticks): tells a reused pid apart.
std::string ProcessStartTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return {};
    // The command name in field 2 may itself hold spaces and parentheses, so fields are counted
    // from the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return {};
    // Skipping ") " lands on field 3, the state; the loop therefore starts at 3, and the 20th word
    // it reads is field 22.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index)
        if (index == 22) return field;
    return {};
}

std::filesystem::path ProgramsFolder() {
    const auto runtime = win32::RuntimeFolder();
    if (runtime.empty()) return {};
    const auto folder = runtime / "programs";
    // An existing folder is fine; mode 0700 applies only when the folder is made here.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

std::mutex g_registrationMutex;  // guards g_registrationFile, g_registrationPid
std::filesystem::path g_registrationFile;
pid_t g_registrationPid = 0;

void RemoveRegistration() {
    std::lock_guard<std::mutex> lock(g_registrationMutex);
    // A forked child inherits this handler; only the registering process removes its file.
    if (g_registrationPid != ::getpid() || g_registrationFile.empty()) return;
    // The error_code overload reports failure without throwing, which matters in an exit handler.
    std::error_code ec;
    std::filesystem::remove(g_registrationFile, ec);
    g_registrationFile.clear();
}

}  // namespace

bool IsProcessRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    // The state letter stands two characters after the last ')': "12 (a) b) Z 1" gives 'Z', a
    // process waiting to be reaped. 'X' is a dead one.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

std::vector<RunningProgram> ListRunningPrograms() {
    std::vector<RunningProgram> programs;
    const auto folder = ProgramsFolder();
    if (folder.empty()) return programs;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty loop and not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".program") continue;
        // The stem is kept in a named string: strtol's end pointer points into it.
        const std::string stem = entry.path().stem().string();
        char* end = nullptr;
        const long pid = std::strtol(stem.c_str(), &end, 10);
        // The whole stem must be a positive number: "12x.program" stops at 'x' and is skipped, not
        // removed.
        if (pid <= 0 || *end) continue;
        int app = -1;
        std::string startTime;
        // Only a regular file is read: a FIFO or folder planted here never blocks a close-all.
        std::string text;
        if (os::ReadRegularFile(entry.path(), &text, 4096) == os::ReadResult::Ok)
            std::istringstream(text) >> app >> startTime;
        // Both tests are needed: a process waiting to be reaped still has its old start time, and
        // a reused pid is running but has a different one. A file that could not be read leaves
        // startTime empty, so it does not match a live process's start time either.
        if (!IsProcessRunning(static_cast<pid_t>(pid)) ||
            ProcessStartTime(static_cast<pid_t>(pid)) != startTime) {
            std::filesystem::remove(entry.path(), ec);  // its process has ended
            continue;
        }
        // The caller's own file stays in place; only the result leaves it out.
        if (pid != ::getpid()) programs.push_back({app, static_cast<pid_t>(pid)});
    }
    std::sort(programs.begin(), programs.end(),
              [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return programs;
}

HWND MainWindowOfProcess(pid_t pid, const std::string& windowClass) {
    for (const auto& window : win32::ListRemoteWindows())
        if (window.processId == static_cast<DWORD>(pid) &&
            (windowClass.empty() || window.className == windowClass))
            return window.hwnd;
    return nullptr;
}

}  // namespace brisolt

bool QxApps::RegisterRunningProgram(int app) {
    const auto folder = brisolt::ProgramsFolder();
    const pid_t pid = ::getpid();
    if (folder.empty()) {
        QX_LOG("ERROR: Cannot register program %d: no runtime folder.", app);
        return false;
    }
    // The pid names the file, so a second registration by this process goes to the same file. Pid
    // 500 with app 3 and start time 98765 gives 500.program holding "3 98765".
    const auto file = folder / (std::to_string(pid) + ".program");
    os::ReplaceOptions options;
    options.ownerOnly = true;
    if (!os::ReplaceFile(file, std::to_string(app) + ' ' + brisolt::ProcessStartTime(pid) + '\n',
                         options)) {
        QX_LOG("ERROR: Cannot register program %d as %s (%s).", app, file.c_str(),
               std::strerror(errno));
        return false;
    }
    std::lock_guard<std::mutex> lock(brisolt::g_registrationMutex);
    // A static local is initialised once, so repeated registrations install the exit handler only
    // once.
    static const bool handlerInstalled = std::atexit(brisolt::RemoveRegistration) == 0;
    (void)handlerInstalled;
    // These are set only after the file was written, so the exit handler has nothing to remove
    // after a failed first registration.
    brisolt::g_registrationFile = file;
    brisolt::g_registrationPid = pid;
    return true;
}
