// The main frame's short message handlers: battery notices, the error box, the digest-credential
// switch, page events and session notifications handed over by other threads, and the
// messages for the advanced-controls panel's tabs.
//
// Every handler frees its pointer payloads on every path, also when it finds nothing to act on.

#include <json/json.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "Gallwent/Gallwent.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Session/PriorityNotifications.h"
#include "apps/Wardmere/Shell/AdvancedControlsSteps.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/Stethoscope/StethoscopeShellSteps.h"
#include "win32/MessageBox.h"
#include "win32/Messages.h"
#include "win32/Sync.h"

namespace {

constexpr int kCriticalBatteryShutdownText = 102;
constexpr int kNearCriticalBatteryNotification = 65;

// Messages whose parameters are pointers into the sender's memory: only a sender of this
// process can hand them over; from another process they would be addresses of its own.
bool PointersAreOurs(UINT message) {
    const DWORD sender = win32::GetMessageSenderProcessId();
    if (sender == GetCurrentProcessId()) return true;
    QX_LOG("Message 0x%X from process %lu refused: it carries pointers of its sender.", message,
           static_cast<unsigned long>(sender));
    return false;
}

}  // namespace

LRESULT MainFrame::OnCriticalBatteryShutdown(WPARAM, LPARAM) {
    const std::string text = theApp.GetUIManager().GetText(kCriticalBatteryShutdownText);
    MessageBoxA(m_hWnd, text.c_str(), "Warning", MB_ICONWARNING | MB_TOPMOST);
    return 0;
}

LRESULT MainFrame::OnNearCriticalBattery(WPARAM, LPARAM) {
    const int textId = prioritynotifications::NearCriticalBatteryTextId(
        g_robotConfig.getRemoteType(), g_robotConfig.IsTavlow());
    const Json::Value value = prioritynotifications::Build(kNearCriticalBatteryNotification,
                                                           theApp.GetUIManager().GetText(textId));
    if (value.isNull()) {
        QX_LOG("ERROR: notification %d is missing from the media engine's table.",
               kNearCriticalBatteryNotification);
        return 0;
    }
    EventHandler::InvokeEvent(prioritynotifications::kPageEvent, value);
    return 0;
}

LRESULT MainFrame::OnStethoscopeAvailable(WPARAM available, LPARAM) {
    StethoscopeShellSteps::OnStethoscopeAvailable(available);
    return 0;
}

LRESULT MainFrame::OnShowErrorMessage(WPARAM wParam, LPARAM lParam) {
    // Taken first, so both strings are freed on every path below.
    const std::unique_ptr<std::string> text =
        MessagePayloads::Process().Take<std::string>(WM_SHOW_ERROR_MESSAGE, wParam);
    const std::unique_ptr<std::string> caption =
        MessagePayloads::Process().Take<std::string>(WM_SHOW_ERROR_MESSAGE, lParam);
    if (m_errorBoxShowing) return 0;
    m_errorBoxShowing = true;
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{m_errorBoxShowing};
    MessageBoxA(m_hWnd, text ? text->c_str() : "An internal error has occurred.",
                caption ? caption->c_str() : "Error", MB_ICONERROR | MB_TOPMOST);
    return 0;
}

LRESULT MainFrame::OnDigestCredentialsSwitched(WPARAM, LPARAM) {
    FMS2UserAuthentication* auth = theApp.m_pFMS2UserAuth;
    if (!auth) {
        QxhVerifyFail("pFMS2UserAuth", __FILE__, __LINE__, nullptr);
        return 0;
    }
    auth->SetUseDummyDigestPassword(true);
    QX_LOG("%s", "MainFrame: switched user's digest credentials, forcing new registration");
    auth->PushUserCredentials();
    return 0;
}

LRESULT MainFrame::OnToggleHandsetRequest(WPARAM, LPARAM) {
    panel_steps::ToggleHandsetRequest();
    return 0;
}

LRESULT MainFrame::OnFindVideoSourceIndex(WPARAM wParam, LPARAM lParam) {
    if (!PointersAreOurs(WM_FIND_VIDEO_SOURCE_INDEX)) return 0;
    // The index stays the sender's: nothing is written without the auxiliary-video tab.
    panel_steps::FindVideoSourceIndex(reinterpret_cast<const char*>(wParam),
                                      reinterpret_cast<int*>(lParam));
    return 0;
}

LRESULT MainFrame::OnSetAuxVideoFlag(WPARAM wParam, LPARAM) {
    panel_steps::SetPairedCamerasAllowed(wParam != 0);
    return 0;
}

LRESULT MainFrame::OnSetSplitPairedCameraNames(WPARAM wParam, LPARAM lParam) {
    if (!PointersAreOurs(WM_SET_SPLIT_PAIRED_CAMERA_NAMES)) return 0;
    panel_steps::SetSplitPairedCameraNames(reinterpret_cast<const char*>(wParam),
                                           reinterpret_cast<const char*>(lParam));
    return 0;
}

LRESULT MainFrame::OnSetNightModeState(WPARAM wParam, LPARAM lParam) {
    panel_steps::SetNightModeState(static_cast<int>(wParam), lParam != 0);
    return 0;
}

LRESULT MainFrame::OnInvokePageEvent(WPARAM wParam, LPARAM lParam) {
    const std::unique_ptr<std::string> path =
        MessagePayloads::Process().Take<std::string>(WM_INVOKE_PAGE_EVENT, wParam);
    const std::unique_ptr<Json::Value> value =
        MessagePayloads::Process().Take<Json::Value>(WM_INVOKE_PAGE_EVENT, lParam);
    if (path && value) EventHandler::InvokeEvent(*path, *value);
    return 0;
}

LRESULT MainFrame::OnSessionNotification(WPARAM wParam, LPARAM lParam) {
    return Gallwent::Inst().OnSessionNotification(wParam, lParam);
}
