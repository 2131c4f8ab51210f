#pragma once
// The robot debug page's actions: crash tests of the station itself, failure tests of the
// robot's software (robot text commands) and two switches of the robot (its DSP servo loop and
// its video), whose last states the page shows. Every action but the two switches asks "Are
// you sure?" first and acts only on OK. The page's origin gate is what keeps anyone else from
// reaching these; the box is the staff's last chance to back out.
// One instance per process (Instance); UI thread only.

class DebuggingOptions {
public:
    static DebuggingOptions& Instance();

    // The station's own crash tests: each marks the crash as simulated for the crash report,
    // then ends the process (abort, access violation) or crashes the main browser's renderer.
    void CauseKZAbort();
    void CauseKZException();
    void CrashKZRenderer();
    // Robot commands "test main abort", "test main exception", "test renderer crash",
    // "test main hang", "test main crash".
    void SendTestMainAbort();
    void SendTestMainException();
    void SendTestRendererCrash();
    void SendTestMainHang();
    void SendTestMainCrash();
    // The switches flip and send their new state ("test plogic enable_dsp"/"disable_dsp",
    // "showVideo true"/"false"); no question.
    void SendTestPlogicDsp();
    void SendShowVideo();

    bool IsDspEnabled() const { return m_dspEnabled; }
    bool IsRobotVideoVisible() const { return m_robotVideoVisible; }
    // Both switches back on (tests).
    void ResetForTests();

    // Runs the action of a page option name (exact, case-sensitive); false for an unknown name.
    bool Run(const char* optionName);

private:
    DebuggingOptions() = default;
    bool m_dspEnabled = true;
    bool m_robotVideoVisible = true;
};
