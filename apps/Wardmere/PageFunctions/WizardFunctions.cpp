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
#include "apps/Wardmere/PageFunctions/PageFunctionServices.h"
#include "apps/Wardmere/PageFunctions/WizardBodies.h"
#include "apps/Wardmere/SignIn/NetworkTest.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "win32/Window.h"

namespace wizard_bodies {

std::optional<RECT> OverlayRect(int left, int top, int right, int bottom, int pageWidth,
                                int pageHeight, double zoom, int frameWidth, int frameHeight) {
    if (pageWidth <= 0 || pageHeight <= 0 || !std::isfinite(zoom)) return std::nullopt;
    const double horizontal = zoom * frameWidth / pageWidth;
    const double vertical = zoom * frameHeight / pageHeight;
    const double scaled[4] = {left * horizontal, top * vertical, right * horizontal,
                              bottom * vertical};
    for (double v : scaled)
        if (!(v > std::numeric_limits<LONG>::min() - 1.0 &&
              v < std::numeric_limits<LONG>::max() + 1.0))
            return std::nullopt;
    return RECT{static_cast<LONG>(scaled[0]), static_cast<LONG>(scaled[1]),
                static_cast<LONG>(scaled[2]), static_cast<LONG>(scaled[3])};
}

void StartAVWizard(const Targets& targets, int mode) {
    if (targets.mainFrame && !targets.inSession)
        QXHMsg::Post(targets.mainFrame, WM_SHOW_ELSMERE_WIZARD, static_cast<WPARAM>(mode), 1);
}

Targets AppTargets() {
    Targets targets;
    targets.wizard = Services().GetElsmereCEF();
    targets.hasMainBrowserHandler = Services().GetMainBrowserHandler() != nullptr;
    targets.mainFrame = g_mainFrameHwnd;
    targets.inSession = Gallwent::Inst().IsConnected();
    return targets;
}

void ShowAVWizardError(CefRefPtr<CefListValue> items, const Targets& targets) {
    if (items->GetSize() != 2 || !targets.hasMainBrowserHandler) return;
    if (targets.wizard && targets.wizard->IsWizardActive())
        targets.wizard->SetError(items->GetString(0).ToString(), items->GetBool(1),
                                 IElsmere::kRetryDevices, nullptr);
}

void ShowAVWizardVideo(CefRefPtr<CefListValue> items, const Targets& targets) {
    if (items->GetSize() == 1 && targets.wizard)
        targets.wizard->ShowVideoOverlay(items->GetBool(0));
}

void UpdateAVWVideoPosition(CefRefPtr<CefListValue> items, const Targets& targets) {
    if (items->GetSize() != 7 || !targets.hasMainBrowserHandler) return;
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
    if (items->GetSize() != 5) return;
    PreCallTestResult::Inst().SetTestResult(items->GetInt(0), items->GetInt(1), items->GetInt(2),
                                            items->GetInt(3), items->GetInt(4));
}

void CheckMicSoundLevel(PageFunction&) {
    if (auto wizard = Services().GetElsmereCEF()) wizard->CheckMicSoundLevel();
}

void CheckSpkSoundLevel(PageFunction&) {
    if (auto wizard = Services().GetElsmereCEF()) wizard->CheckSpeakerSoundLevel();
}

void PostToWizard(UINT message) {
    if (auto wizard = Services().GetElsmereCEF(); wizard && wizard->GetWindow())
        ::PostMessageA(wizard->GetWindow(), message, 0, 0);
}

void ClickB2(PageFunction&) {
    PostToWizard(ElsmereBase::kSecondButtonMessage);
}

void NextStep(PageFunction&) {
    PostToWizard(ElsmereBase::kNextStepMessage);
}

void PreviousStep(PageFunction&) {
    PostToWizard(ElsmereBase::kPreviousStepMessage);
}

void GetDeviceNames(PageFunction& call) {
    auto wizard = Services().GetElsmereCEF();
    call.Reply(wizard ? wizard->ListDeviceSelections() : std::string());
}

void CloseAVWizard(PageFunction&) {
    if (auto wizard = Services().GetElsmereCEF(); wizard && wizard->IsWizardActive())
        wizard->Exit();
}

void PreCallTestCompleted(PageFunction&) {
    Services().GetNetworkTest().OnTokBoxServerUpdated();
}

void StartAVWizard(PageFunction&) {
    wizard_bodies::StartAVWizard(AppTargets(), kElsmereWizardMode);
}

void ShowAVWizardError(PageFunction& call) {
    wizard_bodies::ShowAVWizardError(call.Items(), AppTargets());
}

void ShowAVWizardVideo(PageFunction& call) {
    wizard_bodies::ShowAVWizardVideo(call.Items(), AppTargets());
}

void UpdateAVWVideoPosition(PageFunction& call) {
    wizard_bodies::UpdateAVWVideoPosition(call.Items(), AppTargets());
}

}  // namespace

void AddWizardBrowserBodies() {
    AddBrowserBody("QXH_setPreCallTestResults", &SetPreCallTestResults);
    AddBrowserBody("QXH_avWizardCheckMicSoundLevel", &CheckMicSoundLevel);
    AddBrowserBody("QXH_avWizardCheckSpkSoundLevel", &CheckSpkSoundLevel);
    AddBrowserBody("QXH_avWizardClickB2", &ClickB2);
    AddBrowserBody("QXH_avWizardGetDeviceNames", &GetDeviceNames);
    AddBrowserBody("QXH_avWizardNextStep", &NextStep);
    AddBrowserBody("QXH_avWizardPreviousStep", &PreviousStep);
    AddBrowserBody("QXH_closeAVWizard", &CloseAVWizard);
    AddBrowserBody("QXH_preCallTestCompleted", &PreCallTestCompleted);
    AddBrowserBody("QXH_showAVWizardError", &ShowAVWizardError);
    AddBrowserBody("QXH_showAVWizardVideo", &ShowAVWizardVideo);
    AddBrowserBody("QXH_startAVWizard", &StartAVWizard);
    AddBrowserBody("QXH_updateAVWVideoPosition", &UpdateAVWVideoPosition);
}
