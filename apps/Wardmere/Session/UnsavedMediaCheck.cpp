#include "apps/Wardmere/Session/UnsavedMediaCheck.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QxUtil.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Constants.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/Window.h"

namespace {
std::mutex g_unsavedMediaCheckMutex;
bool g_unsavedMediaCheckRunning = false;  // guarded by the mutex
// Set by a cancel, read and cleared by the running check. UI thread (a modal loop runs the
// cancel), atomic for the hang check's and tests' reads.
std::atomic<bool> g_unsavedMediaCheckExit{false};

void RemoveLogged(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::remove(file, ec) || ec)
        QX_LOG("WARNING: Failed to remove file (%s) due to error: %s", file.c_str(),
               ec ? ec.message().c_str() : "not found");
}
}  // namespace

bool MoveWithoutOverwrite(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::error_code& error) {
    error.clear();
#ifdef SYS_renameat2
    // RENAME_NOREPLACE: the check and the move are one step, so a file that appears meanwhile
    // is not replaced either.
    if (::syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                  1u /*RENAME_NOREPLACE*/) == 0)
        return true;
    const int failure = errno;
    if (failure != EXDEV && failure != ENOSYS && failure != EINVAL) {
        error.assign(failure, std::generic_category());
        return false;
    }
#endif
    if (std::filesystem::exists(target, error) || error) {
        if (!error) error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    // Another file system: copy (failing on an existing target), then remove the source.
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error))
        return false;
    std::filesystem::remove(source, error);
    return !error;
}

UnsavedMediaCheck::UnsavedMediaCheck(HWND owner, std::string user)
    : m_hOwner(owner), m_user(std::move(user)) {}

bool UnsavedMediaCheck::ProcessFileInternal(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name.find(TempMediaFiles::GetNoSaveSuffix()) != std::string::npos) {
        RemoveLogged(file);
        return true;
    }
    if (!m_asked) {
        m_asked = true;
        m_save = MessageBoxA(m_hOwner, "You have unsaved media files. Would you like to save them?",
                             "Save Media?", MB_YESNO) == IDYES;
    }
    if (g_unsavedMediaCheckExit.exchange(false)) {
        QX_LOG("%s", "Programmatic exit of UnsavedMediaCheck; not doing anything.");
        return false;
    }
    if (!m_save) {
        RemoveLogged(file);
        return true;
    }
    const std::string prefix = TempMediaFiles::GetTempMediaPrefix();
    // Enumerated names begin with the prefix; a shorter one keeps its whole name.
    const std::string savedName = name.size() > prefix.size() ? name.substr(prefix.size()) : name;
    for (;;) {
        if (m_saveFolder.empty()) {
            std::filesystem::path scratch;
            TempMediaFiles::GetFolders(m_user, m_section, scratch, m_startFolder);
            if (!QxUtil::browseForFolder(m_saveFolder, m_hOwner, m_startFolder, "")) {
                m_saveFolder.clear();
                return false;
            }
        }
        const std::filesystem::path target = m_saveFolder / savedName;
        std::error_code error;
        if (MoveWithoutOverwrite(file, target, error)) {
            IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), m_section, "FolderSave",
                                 m_saveFolder.string());
            TempMediaFiles::LogSavedMediaFile(m_section, target);
            return true;
        }
        QX_LOG("WARNING: Failed to rename \"%s\" to \"%s\" due to error: %s", file.c_str(),
               target.c_str(), error.message().c_str());
        MessageBoxA(
            m_hOwner,
            "Please make sure that you have authority to save to this location and that the destination disk "
            "is not full.",
            "Save operation failed", MB_OK);
        m_saveFolder.clear();
    }
}

void CheckUnsavedMedia(HWND owner, const std::string& user) {
    {
        std::lock_guard lock(g_unsavedMediaCheckMutex);
        if (g_unsavedMediaCheckRunning) return;
        g_unsavedMediaCheckRunning = true;
    }
    // A cancel that came after the previous run read its flag for the last time must not end
    // this run.
    g_unsavedMediaCheckExit = false;
    UnsavedMediaCheck check(owner, user);
    TempMediaFiles::EnumFiles(user, check);
    std::lock_guard lock(g_unsavedMediaCheckMutex);
    g_unsavedMediaCheckRunning = false;
}

void CancelUnsavedMediaCheck() {
    if (!IsUnsavedMediaCheckRunning()) return;
    g_unsavedMediaCheckExit = true;
    const HWND box = FindWindowA(nullptr, "Save Media?");
    DWORD processId = 0;
    if (box && GetWindowThreadProcessId(box, &processId) && processId == GetCurrentProcessId())
        PostMessageA(box, WM_COMMAND, IDNO, 0);
}

bool IsUnsavedMediaCheckRunning() {
    std::lock_guard lock(g_unsavedMediaCheckMutex);
    return g_unsavedMediaCheckRunning;
}
