#pragma once
// The top-level windows of one window class (WM_CLASS's second string) on the X server that
// $DISPLAY names, shown or not, and showing or hiding one of them. A program that owns such
// windows but has no way to keep one hidden on request (a browser) shows each window it makes at
// once; its windows of a kind the caller holds (their instance name, WM_CLASS's first string,
// holds a part given to HideOnArrival) are kept off the desktop from outside, by a thread of the
// object's own, as they come and until the caller shows or hides each one (SetShown). With a
// window manager a held window comes iconic, so the manager never draws it, and is withdrawn
// (which a window manager takes as the window leaving the desktop) as soon as the manager takes
// it; without one it is withdrawn the moment it is mapped. A window of a held kind titled with
// its instance part (the address its program opened it with) is named as the class instead.
// Any thread: calls are serialised on the connection.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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

    // The first window of a held kind that came for the part (HideOnArrival), waited for at most
    // the bound; 0 when none came.
    unsigned long WaitForFirst(const std::string& instancePart, std::chrono::milliseconds bound);
    // The window is the caller's to show from now on, shown or withdrawn; false when it is gone.
    bool SetShown(unsigned long window, bool shown);
    // `done` once the window is on the screen (viewable: a window manager has shown its frame
    // too), or gone, or hidden again (SetShown); on the object's thread, or at once on the
    // caller's.
    void WhenViewable(unsigned long window, std::function<void()> done);
    // Windows of the class whose instance name holds the part are held from now on, and the next
    // one to come is awaited (Expect) for the part.
    void HideOnArrival(const std::string& instancePart);

    // The windows of a held kind come in order: each is the one of the oldest ticket still
    // waiting for its part, or waits unclaimed (held) for the next ticket of its part. So the
    // windows a program makes one after the other (a page's popups) are told apart by the order
    // in which the caller learns of them elsewhere. `arrived` hears of the ticket's window on the
    // object's thread, or at once on the caller's when it had come already.
    using Ticket = std::uint64_t;
    Ticket Expect(const std::string& instancePart, std::function<void(unsigned long)> arrived);
    // The ticket takes no window any more (its window, if it came, stays held until SetShown).
    void Forget(Ticket ticket);

private:
    ClassWindows(_XDisplay* display, std::string windowClass);
    // The watch's events and what they lead to (on its thread and connection).
    void Watched(_XEvent& event);
    void Learn(unsigned long window);
    void NameIfOpeningTitle(unsigned long window, const std::string& instance);
    void Withdraw(unsigned long window);
    // A window was mapped (or went): the waits for windows that are on the screen now end.
    void EndViewableWaits();
    // The ticket a window of this instance takes (m_mutex held); its callback, or empty.
    std::function<void()> ClaimLocked(unsigned long window, const std::string& instance);
    bool HeldKindLocked(const std::string& instance) const;

    struct Held {
        std::string instance;
        std::uint64_t came = 0;  // the order of arrival
        bool held = true;        // until SetShown decides about it
        bool iconic = false;     // given the iconic hint before it was mapped
        bool claimed = false;    // a ticket took it
    };
    struct Waiting {
        std::string part;
        std::function<void(unsigned long)> arrived;
    };

    _XDisplay* m_display;
    const std::string m_class;
    std::mutex m_mutex;              // guards m_display's use and everything below
    std::condition_variable m_came;  // a window of a held kind came
    std::vector<std::string> m_heldParts;
    std::map<unsigned long, std::string> m_ours;  // windows of the class that came: instance
    std::map<unsigned long, Held> m_held;         // windows of a held kind that came
    std::set<unsigned long> m_decided;    // shown or hidden by the caller before they were learned
    std::map<Ticket, Waiting> m_tickets;  // in the order they were given
    std::multimap<unsigned long, std::function<void()>> m_viewableWaits;  // by window
    Ticket m_lastTicket = 0;
    std::uint64_t m_arrivals = 0;
    unsigned long m_nameAtom = 0;   // _NET_WM_NAME
    unsigned long m_stateAtom = 0;  // WM_STATE
    XEventThread m_watch;           // the arrival watch: last, so it ends first
};

}  // namespace xdesktop
