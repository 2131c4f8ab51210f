#pragma once
// A private X server (Xvfb) for tests that need a display: started on the first free display
// number, which the server itself picks and reports (-displayfd), and stopped when the object
// goes. Tests that need one skip when Xvfb is not installed; scripts/deps.sh installs it, so CI
// always runs them. A test that needs a window manager (frames, maximised and minimised
// states) starts openbox on it.

#include <string>

class VirtualDisplay {
public:
    // Starts Xvfb with one screen of the given size; Available() tells whether it came up.
    explicit VirtualDisplay(int width = 1920, int height = 1080);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Available() const { return !m_name.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return m_name; }
    // Why the server is not there ("Xvfb is not installed", ...), for a skip message.
    const std::string& Problem() const { return m_problem; }
    // Starts Debian's openbox as the server's window manager (stopped with the server); false
    // with Problem() when it is not installed or did not take the screen.
    bool StartWindowManager();

private:
    int m_pid = -1;
    int m_windowManager = -1;
    std::string m_name;
    std::string m_problem;
};
