/*
 * Independent helpers around the station's folders, registry and main window. The release-notes
 * check builds its page path from the install folder, which is looked up once and cached; that
 * cache and the saved window position are the state held here. Registry and focus-tracking
 * failures are logged and not returned to the caller.
 */
#include "apps/Wardmere/Session/StationUtilities.h"

#include <atomic>
#include <ctime>
#include <system_error>

#include "Anvelle/Logger.h"
#include "Brisolt/RegKey.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "win32/InputPanel.h"

namespace station_utilities {
namespace {
std::atomic<int> g_savedX{132};
std::atomic<int> g_savedY{5};

std::filesystem::path ReadInstallDirectory() {
    std::filesystem::path path;
    RegKey key;
    if (!key.Reg(QXHReg::QXHREG_KZCONFIG, "", KEY_READ)) {
        QX_LOG("%s", "QXHREG_KZCONFIG HKey==NULL");
    } else {
        std::string value;
        if (key.GetString("InstallDir", value, 260) > 0) path = value;
    }
    // Reached for a missing key as well as a missing or empty value; the error_code overload keeps
    // a failing lookup from throwing.
    if (path.empty()) {
        std::error_code ec;
        path = std::filesystem::current_path(ec);
    }
    return path;
}
}  // namespace

bool GetInstallDirectoryName(std::filesystem::path& out) {
    // Initialised by the first call, with concurrent callers waiting for it; a later registry
    // change is not seen until the process restarts.
    static const std::filesystem::path installDirectory = ReadInstallDirectory();
    out = installDirectory;
    return true;
}

std::filesystem::path ReleaseNotesPath() {
    std::filesystem::path install;
    GetInstallDirectoryName(install);
    return install / "ReleaseNotes" / "ReleaseNotes.html";
}

bool ShowReleaseNotes(const SessionOutputs& outputs, bool allowed, std::int64_t& lastShown) {
    if (!allowed) return false;
    const std::filesystem::path page = ReleaseNotesPath();
    std::error_code ec;
    // The link test is separate because is_regular_file follows links and would accept one that
    // points to a regular file.
    if (std::filesystem::is_symlink(page, ec) || !std::filesystem::is_regular_file(page, ec))
        return false;
    const auto written = std::filesystem::last_write_time(page, ec);
    // An unreadable time becomes INT64_MIN, which is remembered like a real time, so the page is
    // not shown again on each call.
    const std::int64_t time =
        ec ? INT64_MIN : static_cast<std::int64_t>(written.time_since_epoch().count());
    if (time == lastShown) return false;
    outputs.Call("showReleaseNotes();");
    lastShown = time;
    return true;
}

void LogErrorToRegistry(const char* counterName, const char* timeName) {
    RegKey key;
    if (!key.Reg(QXHReg::QXHREG_VIDEO, "", KEY_ALL_ACCESS, 0, true)) {
        QX_LOG("%s", "Error: Failed to access 'QXHREG_VIDEO' key");
        return;
    }
    DWORD counter = 0;
    // A counter that cannot be read starts from 0, so the first error stores 1.
    if (!key.GetDWORD(counterName, counter)) counter = 0;
    if (!key.SetDWORD(counterName, counter + 1))
        QX_LOG("Error: Failed to write %s to registry.", counterName);
    if (!key.SetDWORD(timeName, static_cast<DWORD>(std::time(nullptr))))
        QX_LOG("Error: Failed to write %s to registry.", timeName);
}

void EnableTouchKeyboardSupport() {
    const long result = win32::EnableInputPanelFocusTracking();
    if (result != 0)
        QX_LOG("Couldn't enable focus tracking (%lx)", static_cast<unsigned long>(result));
}

void SetSavedMainWindowPosition(int x, int y) {
    g_savedX = x;
    g_savedY = y;
}

void GetSavedMainWindowPosition(int& x, int& y) {
    x = g_savedX;
    y = g_savedY;
}
}  // namespace station_utilities
