#pragma once
// The top-level windows of one window class (WM_CLASS's second string) on the X server that
// $DISPLAY names, shown or not, and showing or hiding one of them. A program that owns such a
// window but has no way to hide it on request (a browser's window) is hidden from outside:
// withdrawn (unmapped, which a window manager takes as the window leaving the desktop) and
// mapped again. Any thread: calls are serialised on the connection.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _XDisplay;

namespace xdesktop {

class ClassWindows {
public:
    // A connection to the server $DISPLAY names; null when none answers.
    static std::unique_ptr<ClassWindows> Connect(std::string windowClass);
    ~ClassWindows();
    ClassWindows(const ClassWindows&) = delete;
    ClassWindows& operator=(const ClassWindows&) = delete;

    // The class's windows whose instance name (WM_CLASS's first string) holds the part: the
    // root's children, or (with a window manager's frames) their children. Input-only helper
    // windows of the class are left out.
    std::vector<unsigned long> Find(const std::string& instancePart);
    // Waits (at most the bound) for exactly one such window; 0 when none came or more than one
    // is there (which is which cannot be told).
    unsigned long WaitForOne(const std::string& instancePart, std::chrono::milliseconds bound);
    // False when the window is gone.
    bool SetShown(unsigned long window, bool shown);

private:
    ClassWindows(_XDisplay* display, std::string windowClass);
    std::vector<unsigned long> FindLocked(const std::string& instancePart);

    _XDisplay* m_display;
    const std::string m_class;
    std::mutex m_mutex;
};

}  // namespace xdesktop
