#pragma once
// The icon a desktop shows for an application's windows: _NET_WM_ICON, which the program that
// owns a window sets. The station's windows belong to its browser, which sets an icon of its
// own and sets it again whenever a page brings another, so the station keeps its icon on them
// from outside: every top-level window of its window class gets the icon when it appears and
// again whenever something replaces it. It keeps up with a desktop whose other programs make
// and destroy windows by the thousand each second, and its end never waits for the server.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "xdesktop/XEventThread.h"

namespace xdesktop {

// An icon as _NET_WM_ICON holds one: width, height, then the pixels (ARGB), rows from the top.
using Icon = std::vector<std::uint32_t>;

// The icon of a PNG picture's bytes; empty when the bytes are not a PNG.
Icon IconFromPng(const std::string& png);

class ClassIcon {
public:
    // Keeps the icon on the windows of the class (WM_CLASS's second string) of the X server
    // that $DISPLAY names, from a thread of its own; does nothing when no server answers.
    ClassIcon(std::string windowClass, Icon icon);
    ~ClassIcon();
    ClassIcon(const ClassIcon&) = delete;
    ClassIcon& operator=(const ClassIcon&) = delete;

    bool Running() const { return m_events.Running(); }

private:
    // Each window already there (top-level, or one level down in a window manager's frame).
    void WatchThoseThere();
    void Watch(unsigned long window);
    void Keep(unsigned long window);

    const std::string m_class;
    std::vector<long> m_icon;  // as Xlib passes 32-bit property items
    // The thread's: the windows a batch of events made, and those whose icon or class changed.
    // Before the thread, so they outlive it.
    std::set<unsigned long> m_made, m_changed;
    XEventThread m_events;  // its connection; what happens there is read on its thread
    _XDisplay* const m_display;
    unsigned long m_iconAtom = 0;
    unsigned long m_classAtom = 0;
};

}  // namespace xdesktop
