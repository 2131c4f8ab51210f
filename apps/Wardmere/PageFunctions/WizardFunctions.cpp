/*
 * Carries out the page's requests for the audio/video wizard and the pre-call test on the browser
 * side. Requests that depend on the application's state first collect it with AppTargets, then
 * pass it with the call's items to a function in wizard_bodies, which checks both before acting.
 * The step and button requests are posted as messages to the wizard's window, while the remaining
 * ones call the wizard, the network test or the stored test results directly.
 * AddWizardBrowserBodies links each request name to its function.
 */
#include "apps/Wardmere/PageFunctions/WizardFunctions.h"

#include <cmath>
#include <limits>

#include "Cindral/QXHMsg.h"
#include "Elsmere/Elsmere.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/PageFunctions/WizardBodies.h"
#include "apps/Wardmere/SignIn/NetworkTest.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "win32/Window.h"

namespace wizard_bodies {

// For a page 500 wide in a frame 1000 wide at zoom 1 the horizontal factor is 2, so a left edge of
// 100 becomes 200. Width and height have their own factors, so the two directions may scale
// differently.
std::optional<RECT> OverlayRect(int left, int top, int right, int bottom, int pageWidth,
                                int pageHeight, double zoom, int frameWidth, int frameHeight) {
    if (pageWidth <= 0 || pageHeight <= 0 || !std::isfinite(zoom)) return std::nullopt;
    // Multiplying by zoom first makes the whole expression floating point; dividing the two
    // integers first would lose the fraction.
    const double horizontal = zoom * frameWidth / pageWidth;
    const double vertical = zoom * frameHeight / pageHeight;
    const double scaled[4] = {left * horizontal, top * vertical, right * horizontal,
                              bottom * vertical};
    // Converting a double outside the range of LONG is undefined, so the check comes before the
    // casts. The bounds are one wider because the cast cuts off the fraction: 2147483647.5 still
    // fits. The negated form also refuses NaN, which arises when a huge zoom overflows to infinity
    // and is multiplied by a coordinate of 0.
    for (double v : scaled)
        if (!(v > std::numeric_limits<LONG>::min() - 1.0 &&
              v < std::numeric_limits<LONG>::max() + 1.0))
            return std::nullopt;
    // The casts round towards zero: 10.9 becomes 10 and -10.9 becomes -10.
    return RECT{static_cast<LONG>(scaled[0]), static_cast<LONG>(scaled[1]),
                static_cast<LONG>(scaled[2]), static_cast<LONG>(scaled[3])};
}

void StartAVWizard(const Targets& targets, int mode) {
    if (targets.mainFrame && !targets.inSession)
        QXHMsg::Post(targets.mainFrame, WM_SHOW_ELSMERE_WIZARD, static_cast<WPARAM>(mode), 1);
}

// Taken afresh for each call. The shared pointer keeps the wizard alive while the body uses it,
// and it may be empty.
Targets AppTargets(StationServices& services) {
    Targets targets;
    targets.wizard = services.GetElsmereCEF();
    targets.hasMainBrowserHandler = services.GetMainBrowserHandler() != nullptr;
    targets.mainFrame = g_mainFrameHwnd;
    targets.inSession = Gallwent::Inst().IsConnected();
    return targets;
}

// Needs exactly two items, the error text and a flag. An error that arrives while the wizard is
// not active is dropped.
void ShowAVWizardError(CefRefPtr<CefListValue> items, const Targets& targets) {
    if (items->GetSize() != 2 || !targets.hasMainBrowserHandler) return;
    if (targets.wizard && targets.wizard->IsWizardActive())
        targets.wizard->SetError(items->GetString(0).ToString(), items->GetBool(1),
                                 IElsmere::kRetryDevices, nullptr);
}

// Asks only that a wizard exists, not that it is active as ShowAVWizardError does.
void ShowAVWizardVideo(CefRefPtr<CefListValue> items, const Targets& targets) {
    if (items->GetSize() == 1 && targets.wizard)
        targets.wizard->ShowVideoOverlay(items->GetBool(0));
}

// The seven items are the rectangle's left, top, right and bottom, the page's width and height,
// and the zoom, which alone is read as a double.
void UpdateAVWVideoPosition(CefRefPtr<CefListValue> items, const Targets& targets) {
    if (items->GetSize() != 7 || !targets.hasMainBrowserHandler) return;
    // Without a main frame the size stays 0 by 0, which scales every coordinate to 0 and gives an
    // empty rectangle.
    RECT client{0, 0, 0, 0};
    if (targets.mainFrame) ::GetClientRect(targets.mainFrame, &client);
    const std::optional<RECT> overlay =
        OverlayRect(items->GetInt(0), items->GetInt(1), items->GetInt(2), items->GetInt(3),
                    items->GetInt(4), items->GetInt(5), items->GetDouble(6),
                    client.right - client.left, client.bottom - client.top);
    if (overlay && targets.wizard) targets.wizard->MoveVideoOverlay(*overlay);
}

}  // namespace wizard_bodies

namespace {

using wizard_bodies::AppTargets;

// The page's pre-call test results, kept for the fleet service: an event sub-type and four
// server reachability values.
void SetPreCallTestResults(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    // A list of any other length is dropped whole, so results stored earlier stay as they were.
    if (items->GetSize() != 5) return;
    PreCallTestResult::Inst().SetTestResult(items->GetInt(0), items->GetInt(1), items->GetInt(2),
                                            items->GetInt(3), items->GetInt(4));
}

void CheckMicSoundLevel(PageFunction&, StationServices& services) {
    if (auto wizard = services.GetElsmereCEF()) wizard->CheckMicSoundLevel();
}

void CheckSpkSoundLevel(PageFunction&, StationServices& services) {
    if (auto wizard = services.GetElsmereCEF()) wizard->CheckSpeakerSoundLevel();
}

// Posting lets the page's call return before the wizard handles the step. The window is checked
// because PostMessage with a null handle would put the message in the calling thread's own queue.
void PostToWizard(UINT message, StationServices& services) {
    if (auto wizard = services.GetElsmereCEF(); wizard && wizard->GetWindow())
        ::PostMessageA(wizard->GetWindow(), message, 0, 0);
}

void ClickB2(PageFunction&, StationServices& services) {
    PostToWizard(ElsmereBase::kSecondButtonMessage, services);
}

void NextStep(PageFunction&, StationServices& services) {
    PostToWizard(ElsmereBase::kNextStepMessage, services);
}

void PreviousStep(PageFunction&, StationServices& services) {
    PostToWizard(ElsmereBase::kPreviousStepMessage, services);
}

// Replies even without a wizard, with empty text, so that the page is not left waiting.
void GetDeviceNames(PageFunction& call, StationServices& services) {
    auto wizard = services.GetElsmereCEF();
    call.Reply(wizard ? wizard->ListDeviceSelections() : std::string());
}

// Calls the wizard directly instead of posting, and does nothing unless it is active.
void CloseAVWizard(PageFunction&, StationServices& services) {
    if (auto wizard = services.GetElsmereCEF(); wizard && wizard->IsWizardActive()) wizard->Exit();
}

// Carries no results itself; SetPreCallTestResults is the request that stores them.
void PreCallTestCompleted(PageFunction&, StationServices& services) {
    services.GetNetworkTest().OnTokBoxServerUpdated();
}

// The page cannot choose the mode through this request: it is fixed here.
void StartAVWizard(PageFunction&, StationServices& services) {
    wizard_bodies::StartAVWizard(AppTargets(services), kElsmereWizardMode);
}

void ShowAVWizardError(PageFunction& call, StationServices& services) {
    wizard_bodies::ShowAVWizardError(call.Items(), AppTargets(services));
}

void ShowAVWizardVideo(PageFunction& call, StationServices& services) {
    wizard_bodies::ShowAVWizardVideo(call.Items(), AppTargets(services));
}

void UpdateAVWVideoPosition(PageFunction& call, StationServices& services) {
    wizard_bodies::UpdateAVWVideoPosition(call.Items(), AppTargets(services));
}

}  // namespace

// SetPreCallTestResults is added without services because it writes to a single shared object of
// its own.
void AddWizardBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_setPreCallTestResults", &SetPreCallTestResults);
    AddBrowserBody("QXH_avWizardCheckMicSoundLevel", &CheckMicSoundLevel, services);
    AddBrowserBody("QXH_avWizardCheckSpkSoundLevel", &CheckSpkSoundLevel, services);
    AddBrowserBody("QXH_avWizardClickB2", &ClickB2, services);
    AddBrowserBody("QXH_avWizardGetDeviceNames", &GetDeviceNames, services);
    AddBrowserBody("QXH_avWizardNextStep", &NextStep, services);
    AddBrowserBody("QXH_avWizardPreviousStep", &PreviousStep, services);
    AddBrowserBody("QXH_closeAVWizard", &CloseAVWizard, services);
    AddBrowserBody("QXH_preCallTestCompleted", &PreCallTestCompleted, services);
    AddBrowserBody("QXH_showAVWizardError", &ShowAVWizardError, services);
    AddBrowserBody("QXH_showAVWizardVideo", &ShowAVWizardVideo, services);
    AddBrowserBody("QXH_startAVWizard", &StartAVWizard, services);
    AddBrowserBody("QXH_updateAVWVideoPosition", &UpdateAVWVideoPosition, services);
}
