#pragma once
// The audio/video wizard's operations that a live session uses: whether it is showing or
// active, its error page and its camera list. There is no wizard window here; the wizard's
// state is set by tests (or the wizard's own stand-in) and the operations are recorded.
// Any thread; one lock.

#include <mutex>
#include <string>
#include <vector>

class ElsmereWizardOps {
public:
    bool IsShowing() const;
    bool IsActive() const;
    // The error page with the video program's text (the station passes 1, 8, 0).
    void ShowError(const std::string& text, int a, int b, int c);
    void AddCamera(int index, const std::string& name);
    void RemoveCamera(int index);

    // ---- test-control surface ----
    void SimulateShowing(bool showing, bool active);
    std::vector<std::string> Calls() const;  // "ShowError <text> a b c", "AddCamera i name", ...

private:
    mutable std::mutex m_mutex;  // guards everything below
    bool m_showing = false;
    bool m_active = false;
    std::vector<std::string> m_calls;
};
