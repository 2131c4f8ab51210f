#pragma once
// The top-level windows of one window class (WM_CLASS's second string) on the X server that
// $DISPLAY names, shown or not, and showing or hiding one of them. A program that owns such a
// window but has no way to hide it on request (a browser's window) is hidden from outside:
// withdrawn (unmapped, which a window manager takes as the window leaving the desktop) and
// mapped again. Such a program shows each window it makes at once; one that is to stay hidden
// is withdrawn as it comes (HideOnArrival), by a thread of the object's own. Any thread: calls
// are serialised on the connection.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "xdesktop/XEventThread.h"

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
    // A window of the class whose instance name holds the part is withdrawn whenever it is
    // mapped (the moment it is, before it shows) until SetShown decides about it.
    void HideOnArrival(const std::string& instancePart);
    // The window's title becomes the name while it still holds the part (the address it was
    // opened with, before its page names it).
    void NameIfTitled(unsigned long window, const std::string& part, const std::string& name);

private:
    ClassWindows(_XDisplay* display, std::string windowClass);
    std::vector<unsigned long> FindLocked(const std::string& instancePart);
    // The arrival watch's events (on its thread and connection).
    void Watched(_XEvent& event);
    void WithdrawIfAwaited(unsigned long window);
    // The awaited part the instance name holds, or the end (m_mutex held).
    std::vector<std::string>::iterator AwaitedLocked(const std::string& instance);

    _XDisplay* m_display;
    const std::string m_class;
    std::mutex m_mutex;  // guards m_display's use and m_awaited
    std::vector<std::string> m_awaited;
    XEventThread m_watch;  // the arrival watch: last, so it ends first
};

}  // namespace xdesktop
