#include "win32/OutsideWindows.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "win32/Sync.h"

namespace win32 {

namespace {

std::mutex g_sourceMutex;
std::shared_ptr<OutsideWindowSource> g_source;

std::shared_ptr<OutsideWindowSource> Source() {
    std::lock_guard lock(g_sourceMutex);
    return g_source;
}

// Client window ids of X servers fit below 2^29; the smallest values are left to the special
// handles (HWND_BOTTOM, HWND_BROADCAST, ...), which no server gives a client window.
constexpr std::uint64_t kSmallestId = 0x10000;

std::optional<std::uint32_t> IdOf(HWND hwnd) {
    const auto value = reinterpret_cast<std::uint64_t>(hwnd);
    if ((value >> 32) != 0 || value < kSmallestId) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The parent of a process, from /proc (its name may hold spaces and parentheses, so the
// fields are read after the last ')'); 0 when it cannot be read.
DWORD ParentOf(DWORD pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    DWORD parent = 0;
    fields >> state >> parent;
    return parent;
}

// Windows of this process or of one it started (Chromium's, for one) are the station's own.
bool IsOwnProcessTree(DWORD pid) {
    const DWORD self = GetCurrentProcessId();
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == self) return true;
        pid = ParentOf(pid);
    }
    return false;
}

}  // namespace

void SetOutsideWindowSource(std::shared_ptr<OutsideWindowSource> source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

bool IsOutsideHandle(HWND hwnd) {
    return IdOf(hwnd) && Source();
}

HWND OutsideHandle(std::uint32_t id) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
}

std::optional<OutsideWindowInfo> DescribeOutsideWindow(HWND hwnd, unsigned facts) {
    const auto id = IdOf(hwnd);
    const auto source = Source();
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    if (!id || !source) return std::nullopt;
    SetLastError(ERROR_SUCCESS);
    auto info = source->Describe(*id, facts);
    if (!info && GetLastError() != ERROR_TIMEOUT) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return info;
}

bool ActivateOutsideWindow(HWND hwnd) {
    const auto id = IdOf(hwnd);
    const auto source = Source();
    return id && source && source->Activate(*id);
}

std::vector<HWND> OutsideTopLevelWindows() {
    std::vector<HWND> windows;
    const auto source = Source();
    if (!source) return windows;
    for (std::uint32_t id : source->List()) {
        if (id < kSmallestId) continue;
        const auto info = source->Describe(id, OutsideWindowInfo::Process);
        if (!info || (info->processId && IsOwnProcessTree(info->processId))) continue;
        windows.push_back(OutsideHandle(id));
    }
    return windows;
}

}  // namespace win32
