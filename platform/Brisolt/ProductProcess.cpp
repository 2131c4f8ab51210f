/*
 * Decides whether a process is one of the product's programs by comparing the file it really runs,
 * read from its /proc exe link, with the programs folder. Whatever cannot be determined counts as
 * no.
 */
#include "Brisolt/ProductProcess.h"

#include <unistd.h>

#include <string>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxPaths.h"

namespace fs = std::filesystem;

fs::path brisolt::ProcessExecutable(pid_t pid) {
    if (pid <= 0) return {};
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? fs::path() : exe;
}

bool brisolt::IsProductProgramProcess(pid_t pid, int app) {
    const QxApps::Info info = QxApps::GetInfo(app);
    if (info.name.empty()) return false;
    const fs::path exe = ProcessExecutable(pid);
    if (exe.empty()) return false;
    std::error_code ec;
    // The exe link holds a resolved path, so the expected path is resolved too; otherwise a
    // symlink in the programs folder's path would make equal files differ.
    const fs::path expected =
        fs::weakly_canonical(QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false) / info.name, ec);
    if (ec || exe != expected) {
        QX_LOG("Process %d runs %s, not the product's %s.", static_cast<int>(pid), exe.c_str(),
               info.name.c_str());
        return false;
    }
    return true;
}

bool brisolt::IsAnyProductProgramProcess(pid_t pid) {
    const fs::path exe = ProcessExecutable(pid);
    if (exe.empty()) return false;
    // Tested before the programs folder is looked up, so it also holds for a program started from
    // elsewhere.
    if (exe == ProcessExecutable(::getpid())) return true;
    std::error_code ec;
    const fs::path programs =
        fs::weakly_canonical(QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false), ec);
    // Only files directly in the programs folder qualify, not those in subfolders.
    if (ec || exe.parent_path() != programs) return false;
    for (const int app :
         {QxApps::APP_WARDMERE, QxApps::APP_TARNWICK, QxApps::APP_FENLOW, QxApps::APP_ASHCOMBE,
          QxApps::APP_VIDEO, QxApps::APP_UPDATER, QxApps::APP_LOG_MONITOR})
        if (exe.filename() == QxApps::GetInfo(app).name) return true;
    return false;
}
