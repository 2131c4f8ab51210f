#pragma once
// The audio/video set-up wizard (outside window ElsmereCEF behind IElsmere). Here it is a
// simulation: the wizard's steps, its device checks and its end are state that tests read and
// drive. Its end is reported through the host's completion callback, as the real wizard
// reports it through the application interface. Thread-safe.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class IElsmere {
public:
    virtual ~IElsmere() = default;
    // Non-zero while the wizard runs.
    virtual int IsWizardActive() = 0;
    virtual void Exit() = 0;
};

class ElsmereBase : public IElsmere {
public:
    // How a wizard ended: completed by the user, or forced by a caller.
    enum class Outcome { Running, Completed, Exited, Forced };
    // completion: called once when the wizard ends (on the thread that ended it).
    using Completion = std::function<void(Outcome)>;

    explicit ElsmereBase(Completion completion = {});
    ~ElsmereBase() override = default;

    int IsWizardActive() override;
    // The user closed it.
    void Exit() override;
    // Ends the wizard at once, as a sign-out does; no effect once it has ended.
    void ForcedExit();
    // The devices the user picked, as the page shows them.
    std::string ListDeviceSelections();

    // ---- test-control surface ----
    void Start(int mode);
    void SelectDevices(const std::string& selections);
    void Complete();  // the user finished every step
    Outcome GetOutcome();
    int StepCount();

private:
    void End(Outcome outcome);

    std::mutex m_mutex;  // guards everything below
    Outcome m_outcome = Outcome::Running;
    bool m_started = false;
    int m_mode = 0;
    int m_steps = 0;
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
