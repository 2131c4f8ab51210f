#pragma once
// A person's input in the windows of one window class (WM_CLASS's second string) on the X server
// that $DISPLAY names: a key while the input focus is in such a window, a button, wheel, pointer
// motion or touch while the pointer is over one. The station's windows belong to its browser, so
// their input is not the station's to read: the server's raw input (XInput 2, which every client
// may watch on the root window) says that something happened, and where the focus or the
// pointer is says whether it happened in the class's windows. Input elsewhere on the desktop is
// never counted.

#include <chrono>
#include <functional>
#include <string>

#include "xdesktop/XEventThread.h"

struct _XDisplay;

namespace xdesktop {

class ClassInput {
public:
    // Calls onInput from a thread of its own for input in the class's windows, at most once in
    // `quiet` (input comes many times a second; its time matters to the second). Does nothing
    // when no server answers or it has no XInput 2.
    ClassInput(std::string windowClass, std::function<void()> onInput,
               std::chrono::milliseconds quiet = std::chrono::seconds(1));
    ~ClassInput();
    ClassInput(const ClassInput&) = delete;
    ClassInput& operator=(const ClassInput&) = delete;

    bool Running() const { return m_events.Running(); }

private:
    // Whether the focus (keys) or the pointer (the rest) is in a window of the class.
    bool FocusInClass();
    bool PointerInClass();
    bool OfClass(unsigned long window);

    const std::string m_class;
    const std::function<void()> m_onInput;
    const std::chrono::milliseconds m_quiet;
    XEventThread m_events;  // its connection; what happens there is read on its thread
    _XDisplay* const m_display;
    int m_opcode = 0;  // XInput's major opcode
};

}  // namespace xdesktop
