/*
 * Strict integer parsing, window focus, and a folder choice answered by a replaceable function.
 * The focus test and the folder policy are shared by all threads. Callers copy them under the
 * mutex and run the copy after releasing it, so a callback may itself install another one without
 * deadlock.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "Cindral/QxUtil.h"
#include "win32/Window.h"

namespace {
std::mutex g_mutex;  // guards both policies; any thread
std::function<bool(HWND)> g_focusTest;
QxUtil::FolderChoice g_folderChoice;
}  // namespace

bool QxUtil::parseIntValue(const std::string& text, int& value) {
    if (text.empty()) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A sign alone is not a number.
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    // strtoll reports overflow only through errno, so an old value must be cleared first. The
    // range check then rejects 2147483648, which fits long long but not int.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool QxUtil::StealFocus(HWND hwnd, int) {
    if (!hwnd || !IsWindow(hwnd) || IsIconic(hwnd)) return false;
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    return GetForegroundWindow() == hwnd;
}

bool QxUtil::HasFocus(HWND hwnd) {
    std::function<bool(HWND)> test;
    {
        std::lock_guard lock(g_mutex);
        test = g_focusTest;
    }
    return test ? test(hwnd) : (hwnd != nullptr && IsWindow(hwnd));
}

void QxUtil::SetFocusTestResult(std::function<bool(HWND)> test) {
    std::lock_guard lock(g_mutex);
    g_focusTest = std::move(test);
}

bool QxUtil::browseForFolder(std::filesystem::path& chosen, HWND owner,
                             const std::filesystem::path& startFolder, const std::string& title) {
    FolderChoice choice;
    {
        std::lock_guard lock(g_mutex);
        choice = g_folderChoice;
    }
    // With no policy installed, chosen is left untouched.
    return choice && choice(chosen, owner, startFolder, title);
}

QxUtil::FolderChoice QxUtil::SetFolderChoicePolicy(FolderChoice policy) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_folderChoice, std::move(policy));
}
