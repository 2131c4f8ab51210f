/*
 * Runs a small wizard as a state machine behind one mutex, driven by window messages or by direct
 * calls. Show creates the window, ties it to the object through its user data and calls Start;
 * WindowProc then hands step messages to OnStepMessage, which moves the step or completes the
 * wizard. Exit, ForcedExit and Complete all meet in End, which lets one ending through per start
 * and tells the callback and the host. Host calls and callbacks are made with the mutex released,
 * because they may ask the wizard for its state.
 */
#include "Elsmere/Elsmere.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "win32/Window.h"

namespace {
constexpr const char* kWindowClass = "ElsmereWizard";
constexpr int kWizardSteps = 3;   // audio devices, camera, summary
constexpr int kCameraStep = 1;    // entering it starts the media engine for the wizard
constexpr int kNetworkSteps = 1;  // the network test

// Registers the class once per process, however many wizards are shown. The procedure of the first
// call stays in force, which is enough because Show passes the same static WindowProc each time.
void RegisterWindowClass(WNDPROC proc) {
    static std::once_flag once;
    std::call_once(once, [proc] {
        WNDCLASSA wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);
    });
}
}  // namespace

// Without a host the mode stays 0: the wizard still has three steps, but it starts no media
// engine, clears no pending flag and does not count as completed for IsCompleted.
ElsmereBase::ElsmereBase(Completion completion) : m_completion(std::move(completion)) {}

ElsmereBase::ElsmereBase(std::shared_ptr<IApplication> application, std::string reportFile, bool,
                         int mode, bool fromPage)
    : m_application(std::move(application)),
      m_reportFile(std::move(reportFile)),
      m_fromPage(fromPage),
      m_mode(mode) {}

ElsmereBase::~ElsmereBase() {
    if (m_window) {
        // Unties the object first, so that messages sent while the window is being destroyed find
        // no wizard and go to the default procedure.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

bool ElsmereBase::Show(HWND parent) {
    if (!parent || !IsWindow(parent)) return false;
    RegisterWindowClass(&ElsmereBase::WindowProc);
    // Used when there is no host to give a size. The fields are edges, not extents: a host
    // rectangle from left 100 to right 400 makes a window 300 wide.
    WizardWindowSize size{0, 0, 500, 500};
    if (m_application) size = m_application->GetWizardWindowSize();
    // The window is made once and reused by later calls, so a changed host size or parent has no
    // effect on it.
    if (!m_window) {
        m_window = CreateWindowExA(0, kWindowClass, "Audio/Video Wizard", WS_POPUP, size.left,
                                   size.top, size.right - size.left, size.bottom - size.top, parent,
                                   nullptr, nullptr, nullptr);
        if (!m_window) return false;
        // Messages that arrive during CreateWindowExA come before this line, find a null pointer
        // and take the default path in WindowProc.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    int mode = 0;
    {
        std::lock_guard lock(m_mutex);
        m_showing = true;
        // The mode is copied out because Start takes the same non-recursive mutex. Start then
        // resets the step and outcome, so showing a wizard that has ended runs it again from step
        // 0.
        mode = m_mode;
    }
    ShowWindow(m_window, SW_SHOW);
    Start(mode);
    // The single network step is never passed to EnterStep, so its work is begun here, once Start
    // has made the wizard active.
    if (mode == 2 && m_application) m_application->RunNetworkTest();
    return true;
}

LRESULT ElsmereBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* wizard = reinterpret_cast<ElsmereBase*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The range test relies on the three step messages having consecutive values, 0x400 to 0x402.
    if (wizard && message >= kPreviousStepMessage && message <= kNextStepMessage) {
        wizard->OnStepMessage(message);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Decides under the lock what the message means and acts after releasing it. Messages are ignored
// before Start and after the wizard has ended.
void ElsmereBase::OnStepMessage(UINT message) {
    int step = 0;
    bool complete = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started || m_outcome != Outcome::Running) return;
        // Index of the last step: 2 for the wizard and 0 for the network test. From step 0 the
        // next message gives 1, then 2, and a third completes the wizard; in mode 2 the first one
        // completes it.
        const int last = (m_mode == 2 ? kNetworkSteps : kWizardSteps) - 1;
        if (message == kSecondButtonMessage) {
            ++m_secondButton;
            return;
        }
        if (message == kPreviousStepMessage) {
            if (m_step > 0) --m_step;
            return;
        }
        complete = m_step >= last;
        if (!complete) step = ++m_step;
    }
    // Complete and EnterStep lock m_mutex themselves, so calling them inside the block above would
    // deadlock.
    if (complete)
        Complete();
    else
        EnterStep(step);
}

// Reached on forward moves only. Going back from the camera step and forward again asks the host
// to start the engine a second time, which the host's interface allows for.
void ElsmereBase::EnterStep(int step) {
    if (step == kCameraStep && Mode() == 1 && m_application)
        m_application->StartFarrowbyForWindow(m_window);
}

int ElsmereBase::IsWizardActive() {
    std::lock_guard lock(m_mutex);
    return m_started && m_outcome == Outcome::Running ? 1 : 0;
}

// Needs both flags, since the default outcome is Running even before the first Show.
bool ElsmereBase::IsShowing() {
    std::lock_guard lock(m_mutex);
    return m_showing && m_outcome == Outcome::Running;
}

// A finished network test has the same outcome, so the mode is checked too.
bool ElsmereBase::IsCompleted() {
    std::lock_guard lock(m_mutex);
    return m_outcome == Outcome::Completed && m_mode == 1;
}

void ElsmereBase::Start(int mode) {
    std::lock_guard lock(m_mutex);
    m_started = true;
    m_mode = mode;
    m_step = 0;
    m_outcome = Outcome::Running;
}

void ElsmereBase::Exit() {
    End(Outcome::Exited);
}

void ElsmereBase::ForcedExit() {
    QX_LOG("%s", "Audio/video wizard: forced exit.");
    End(Outcome::Forced);
}

void ElsmereBase::Complete() {
    // Must come before End, which changes the outcome and would make IsWizardActive return 0. A
    // wizard that has already ended therefore does not clear the flag again.
    if (IsWizardActive() && Mode() == 1 && m_application) m_application->ClearWizardPending();
    End(Outcome::Completed);
}

// The common ending. The first caller to change the outcome from Running goes on; later or
// concurrent callers return, so the callback and the host hear of each run once.
void ElsmereBase::End(Outcome outcome) {
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started || m_outcome != Outcome::Running) return;
        m_outcome = outcome;
        m_showing = false;
        // Copied so that it can be called without the lock; it may then query the wizard and will
        // already see the final outcome.
        completion = m_completion;
    }
    if (m_window) ShowWindow(m_window, SW_HIDE);
    if (completion) completion(outcome);
    // Kept last because the host may release the wizard in this call; no member is used after it.
    if (m_application) m_application->OnWizardComplete();
}

void ElsmereBase::SetActiveDevice(int device) {
    std::lock_guard lock(m_mutex);
    m_activeDevice = device;
}

std::string ElsmereBase::ListDeviceSelections() {
    std::lock_guard lock(m_mutex);
    return m_selections;
}

void ElsmereBase::ShowVideoOverlay(bool show) {
    std::lock_guard lock(m_mutex);
    m_overlayVisible = show;
}

void ElsmereBase::MoveVideoOverlay(const RECT& rect) {
    std::lock_guard lock(m_mutex);
    m_overlay = rect;
}

void ElsmereBase::SetError(const std::string& text, bool retry, int question, const char* detail) {
    std::lock_guard lock(m_mutex);
    // A retry with question 8 and no detail is stored as "No camera|1|8|", with the last field
    // left empty.
    m_errors.push_back(text + "|" + (retry ? "1" : "0") + "|" + std::to_string(question) + "|" +
                       (detail ? detail : ""));
}

void ElsmereBase::AddCamera(int index, const std::string& name) {
    std::lock_guard lock(m_mutex);
    // Clamps the position into the list instead of refusing it: with two cameras, index -1 inserts
    // at the front and index 5 appends.
    const auto at = std::min<size_t>(static_cast<size_t>(std::max(index, 0)), m_cameras.size());
    m_cameras.insert(m_cameras.begin() + static_cast<std::ptrdiff_t>(at), name);
}

void ElsmereBase::RemoveCamera(int index) {
    std::lock_guard lock(m_mutex);
    // Unlike AddCamera, an index outside the list is ignored, not clamped.
    if (index >= 0 && index < static_cast<int>(m_cameras.size()))
        m_cameras.erase(m_cameras.begin() + index);
}

void ElsmereBase::SelectDevices(const std::string& selections) {
    std::lock_guard lock(m_mutex);
    m_selections = selections;
    // Counts device selections for StepCount and is separate from m_step, the current page. Start
    // resets m_step but not this count.
    ++m_steps;
}

ElsmereBase::Outcome ElsmereBase::GetOutcome() {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

int ElsmereBase::StepCount() {
    std::lock_guard lock(m_mutex);
    return m_steps;
}

int ElsmereBase::CurrentStep() {
    std::lock_guard lock(m_mutex);
    return m_step;
}

int ElsmereBase::SecondButtonPresses() {
    std::lock_guard lock(m_mutex);
    return m_secondButton;
}

int ElsmereBase::ActiveDevice() {
    std::lock_guard lock(m_mutex);
    return m_activeDevice;
}

bool ElsmereBase::OverlayVisible() {
    std::lock_guard lock(m_mutex);
    return m_overlayVisible;
}

RECT ElsmereBase::OverlayRect() {
    std::lock_guard lock(m_mutex);
    return m_overlay;
}

std::vector<std::string> ElsmereBase::Errors() {
    std::lock_guard lock(m_mutex);
    return m_errors;
}

std::vector<std::string> ElsmereBase::Cameras() {
    std::lock_guard lock(m_mutex);
    return m_cameras;
}

int ElsmereBase::Mode() {
    std::lock_guard lock(m_mutex);
    return m_mode;
}

// The level-check counters have their own mutex, as the base class's one is private to it.
void ElsmereCEF::CheckMicSoundLevel() {
    std::lock_guard lock(m_checkMutex);
    ++m_micChecks;
}

void ElsmereCEF::CheckSpeakerSoundLevel() {
    std::lock_guard lock(m_checkMutex);
    ++m_speakerChecks;
}

int ElsmereCEF::MicChecks() {
    std::lock_guard lock(m_checkMutex);
    return m_micChecks;
}

int ElsmereCEF::SpeakerChecks() {
    std::lock_guard lock(m_checkMutex);
    return m_speakerChecks;
}
