#pragma once
// The audio/video set-up wizard (outside window ElsmereCEF behind IElsmere). Here it is a
// simulation: the wizard's steps, its device checks, its video overlay, its error page and its
// end are state that tests read and drive. Its end is reported through the host's interface
// (IApplication::OnWizardComplete), or through a completion callback where no host is given.
//
// The wizard's window (made by Show, on the calling thread, which must be the UI thread)
// takes the host's step messages: WM_USER goes back a step, WM_USER + 1 presses the second
// button, WM_USER + 2 goes on a step (on the last step it completes the wizard).
// Wizard mode (1) has three steps: the audio devices, the camera (entering it starts the media
// engine for the wizard's window) and the summary; completing it clears the host's pending
// flag. Network-test mode (2) has one step, which starts the host's network test when shown.
//
// Thread-safe state; the window is the creating thread's.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Elsmere/IApplication.h"
#include "win32/Types.h"

class IElsmere {
public:
    // The wizard's questions its error page can ask.
    enum Questions { kNoQuestion = 0, kRetryDevices = 8 };
    virtual ~IElsmere() = default;
    // Non-zero while the wizard runs.
    virtual int IsWizardActive() = 0;
    virtual void Exit() = 0;
    virtual void SetActiveDevice(int device) = 0;
};

class ElsmereBase : public IElsmere {
public:
    // How a wizard ended: completed by the user, or forced by a caller.
    enum class Outcome { Running, Completed, Exited, Forced };
    // completion: called once when the wizard ends (on the thread that ended it).
    using Completion = std::function<void(Outcome)>;
    static constexpr UINT kPreviousStepMessage = 0x400;  // WM_USER
    static constexpr UINT kSecondButtonMessage = 0x401;
    static constexpr UINT kNextStepMessage = 0x402;

    explicit ElsmereBase(Completion completion = {});
    // The host's wizard: reportFile names its report, mode 1 wizard / 2 network tests,
    // fromPage whether the page asked for it.
    ElsmereBase(std::shared_ptr<IApplication> application, std::string reportFile, bool unused,
                int mode, bool fromPage);
    ~ElsmereBase() override;

    int IsWizardActive() override;
    // The user closed it.
    void Exit() override;
    void SetActiveDevice(int device) override;
    // Ends the wizard at once, as a sign-out does; no effect once it has ended.
    void ForcedExit();
    // The devices the user picked, as the page shows them.
    std::string ListDeviceSelections();

    // Shows the wizard over parent (its window at the host's wizard size); false without a
    // parent window. Starts the wizard.
    bool Show(HWND parent);
    bool IsShowing();
    // True once the user finished every step of the device wizard.
    bool IsCompleted();
    HWND GetWindow() const { return m_window; }
    void ShowVideoOverlay(bool show);
    void MoveVideoOverlay(const RECT& rect);
    // The error page: text, whether to offer a retry, a question and an optional detail.
    void SetError(const std::string& text, bool retry, int question, const char* detail);
    // The video program's camera notices while the wizard runs.
    void AddCamera(int index, const std::string& name);
    void RemoveCamera(int index);

    // ---- test-control surface ----
    void Start(int mode);
    void SelectDevices(const std::string& selections);
    void Complete();  // the user finished every step
    Outcome GetOutcome();
    int StepCount();
    int CurrentStep();
    int SecondButtonPresses();
    int ActiveDevice();
    bool OverlayVisible();
    RECT OverlayRect();
    std::vector<std::string> Errors();  // "<text>|<retry>|<question>|<detail>"
    std::vector<std::string> Cameras();
    const std::string& ReportFile() const { return m_reportFile; }
    int Mode();
    bool FromPage() const { return m_fromPage; }

private:
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnStepMessage(UINT message);
    void End(Outcome outcome);
    void EnterStep(int step);

    std::shared_ptr<IApplication> m_application;
    std::string m_reportFile;
    bool m_fromPage = false;
    HWND m_window = nullptr;

    std::mutex m_mutex;  // guards everything below
    Outcome m_outcome = Outcome::Running;
    bool m_started = false;
    bool m_showing = false;
    int m_mode = 0;
    int m_steps = 0;
    int m_step = 0;
    int m_secondButton = 0;
    int m_activeDevice = -1;
    bool m_overlayVisible = false;
    RECT m_overlay{0, 0, 0, 0};
    std::vector<std::string> m_errors;
    std::vector<std::string> m_cameras;
    std::string m_selections;
    Completion m_completion;
};

class ElsmereCEF : public ElsmereBase {
public:
    using ElsmereBase::ElsmereBase;
    // The level checks the page asks for; counted (tests read them).
    void CheckMicSoundLevel();
    void CheckSpeakerSoundLevel();
    int MicChecks();
    int SpeakerChecks();

private:
    std::mutex m_checkMutex;
    int m_micChecks = 0;
    int m_speakerChecks = 0;
};
