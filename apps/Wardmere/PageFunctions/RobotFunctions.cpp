/*
 * Implements the page's robot, camera and mouse calls on both sides of the process boundary. The
 * renderer bodies test arguments and then send them on or answer locally; the browser bodies,
 * registered by name at the end, read the sent items by position and pass the work to the robot's
 * text channel, the media engine or the SIP side. Robot text goes through one helper that refuses
 * multi-line commands. The pressed mouse buttons are the state kept here between calls, since a
 * page function object lives for one call only.
 */
#include "apps/Wardmere/PageFunctions/RobotFunctions.h"

#include <memory>
#include <string>

#include "Anvelle/Logger.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/KzAppModules/DeviceTypeDisplayName.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/CefJson.h"
#include "apps/Wardmere/PageFunctions/EngineBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/Panels/CustomJoystickPage.h"
#include "apps/Wardmere/Panels/DebuggingOptions.h"
#include "mfc/WinApp.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "sharedportable/Model/KZAction.h"
#include "sharedportable/Model/RobotActionNames.h"

using namespace page_functions;

CefRefPtr<CefV8Value> QXH_feccDirection::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    // The row's test must come first, because the next line reads argument 0 without a check of
    // its own.
    if (!TestArguments()) return nullptr;
    const int direction = GetArgumentsForRenderer()[0]->GetIntValue();
    // The range is narrower than the row's type test: 4 and 5 are the zoom actions and must not
    // get in through a direction call. The browser body tests the range again.
    if (!QXH_VERIFY(direction >= 0 && direction <= 3)) return nullptr;
    SendAsynchMessageToBrowserProcess(frame, ArgumentList(Row()->arguments));
    return nullptr;
}

CefRefPtr<CefV8Value> QXH_getRobotTypeFromHwSubtype::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    if (!TestArguments()) return nullptr;
    std::string name;
    // The lookup runs in the renderer itself, so the page gets its name without a message to the
    // browser process.
    GetDeviceTypeDisplayName(GetArgumentsForRenderer()[0]->GetIntValue(), name);
    return CefV8Value::CreateString(name);
}

// Both robot text commands answer true, also when nothing was sent.
CefRefPtr<CefV8Value> QXH_sendBoxZoomCommandToRobot::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    if (TestArguments()) SendAsynchMessageToBrowserProcess(frame, ArgumentList(Row()->arguments));
    return CefV8Value::CreateBool(true);
}

CefRefPtr<CefV8Value> QXH_sendRobotHeadControl::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    if (TestArguments()) SendAsynchMessageToBrowserProcess(frame, ArgumentList(Row()->arguments));
    return CefV8Value::CreateBool(true);
}

CefRefPtr<CefV8Value> QXH_shouldShowRobotDebugPage::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    return CefV8Value::CreateBool(
        ReadIniBool(MainIni(), "EngineeringOnly", "RobotDebugging", false));
}

// ---- browser bodies ----

namespace {
using engine_bodies::HasItems;
// The robot reads one command per line: a page text that holds a line break or NUL would
// smuggle a second command (a reboot after a drive) past the one the page asked for, and
// would forge lines in the log.
bool IsOneLine(const std::string& command) {
    // The explicit length 3 matters: built from the pointer alone, the string would end at the NUL
    // and the search would miss that character. A text such as "drive", line break, "reboot" is
    // refused as a whole, not cut at the break.
    if (command.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) return true;
    QX_LOG("%s", "ERROR: a robot command from the page holds a line break or NUL; not sent.");
    return false;
}

bool SendRobotText(const std::string& command) {
    // This is the one place in the file that calls KZAction::SendCommand, so a new robot text
    // command should go through here to get the line test. A refused text never reaches the call.
    return IsOneLine(command) && KZAction::SendCommand(command);
}

// The reboot question (UI text 119), after an optional lead-in.
bool UserConfirmsReboot(const std::string& leadIn, StationServices& services) {
    const std::string question = leadIn + services.GetUIManager().GetText(119);
    // The message box is modal: the body goes no further, and a waiting page gets no reply, until
    // the user has answered.
    return AfxMessageBox(question.c_str(), MB_YESNO) == IDYES;
}

constexpr const char* kRebootWait = "Rebooting. Please wait two minutes, then reconnect.";

void RebootRobot(PageFunction& call, StationServices& services) {
    bool rebooted = false;
    // The reply follows the second message box, so the page hears "1" only after the user has
    // closed the waiting notice. A refusal sends nothing to the robot and replies "0".
    if (UserConfirmsReboot("", services)) {
        SendRobotText(RobotActionNames::kReboot);
        AfxMessageBox(kRebootWait, MB_OK);
        rebooted = true;
    }
    call.Reply(rebooted ? "1" : "0");
}

void SetBumperSensors(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    bool applied = false;
    // The items are tested before the question, so a call without its boolean never bothers the
    // user and gets "0".
    if (HasItems(items, 1) &&
        UserConfirmsReboot("Reboot is required to apply this change. ", services)) {
        const bool enable = items->GetBool(0);
        // The setting goes out before the reboot that applies it; in the other order the robot
        // could already be going down when the setting arrives. For true the text is
        // "enableFeature BumperSensors true".
        SendRobotText(std::string("enableFeature BumperSensors ") + (enable ? "true" : "false"));
        SendRobotText(RobotActionNames::kReboot);
        AfxMessageBox(
            (std::string("Bumper sensors ") + (enable ? "enabled. " : "disabled. ") + kRebootWait)
                .c_str(),
            MB_OK);
        applied = true;
    }
    call.Reply(applied ? "1" : "0");
}

// The command number is a template argument, so each number gives a separate plain function with
// the signature the registration takes. The page's boolean only selects the camera whose index
// goes with the command.
template <int command>
void PtzCommand(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    services.SendRobotPTZCommandMessage(
        services.GetFarrowby().GetRemoteCameraIndex(items->GetBool(0)), command, std::string());
}

void SendBoxZoomCommandToRobot(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    const std::string command = RobotActionNames::kBoxZoom + " " + items->GetString(0).ToString();
    // SendRobotText makes the same test, but it has to happen here as well, before the text is
    // written to the log, or a line break in it could forge a log entry.
    if (!IsOneLine(command)) return;
    QX_LOG("Send to Robot: <%s>", command.c_str());
    SendRobotText(command);
}

void SendQXHCommand(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 2)) return;
    // The items are joined before the line test, so a break in either one stops the whole command.
    // "enableFeature" and "X true" become "enableFeature X true".
    SendRobotText(items->GetString(0).ToString() + " " + items->GetString(1).ToString());
}

void SendRobotHeadControl(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    SendRobotText(RobotActionNames::kRobotHeadControl + " " + items->GetString(0).ToString());
}

void RunDebuggingOption(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    // The converted string is a temporary that lives until this statement ends, so Run may use the
    // pointer only during the call.
    DebuggingOptions::Instance().Run(items->GetString(0).ToString().c_str());
}

void GetRobotDebugPageProperties(PageFunction& call) {
    const DebuggingOptions& options = DebuggingOptions::Instance();
    CefRefPtr<CefDictionaryValue> properties = CefDictionaryValue::Create();
    // The key names are part of the reply format: ObjectFromJsonReply reads a name it cannot find
    // as 0 or false without logging, so a key renamed on one side only would go unnoticed.
    properties->SetInt("isConnected", Gallwent::Inst().IsConnected() ? 1 : 0);
    properties->SetInt("isDSPEnabled", options.IsDspEnabled() ? 1 : 0);
    properties->SetInt("isRbotVideoVisible", options.IsRobotVideoVisible() ? 1 : 0);
    call.Reply(page_functions::WriteCefJson(properties));
}

// One boolean item handed to a media-engine setter.
template <void (Farrowby::*setter)(bool)>
void EngineFlag(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    // The setter is a template argument, so one body serves each engine switch of this shape and
    // the registration below picks the member. A call without its item changes nothing.
    if (HasItems(items, 1)) (services.GetFarrowby().*setter)(items->GetBool(0));
}

template <void (Farrowby::*action)()>
void EngineAction(PageFunction&, StationServices& services) {
    (services.GetFarrowby().*action)();
}

template <bool (Farrowby::*question)(bool) const>
void EngineAnswer(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    // The && is evaluated before the conditional, so a call without its item replies "0" and does
    // not ask the engine. A reply is written either way because the page waits for it.
    call.Reply(HasItems(items, 1) && (services.GetFarrowby().*question)(items->GetBool(0)) ? "1"
                                                                                           : "0");
}

// Camera values: the page's integer, as the media engine takes it (remote or local camera).
template <bool remote>
void SetCameraBrightness(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    // Which camera is meant is fixed at registration, not by the page: the local and the remote
    // function names use separate instances.
    if (HasItems(items, 1)) services.GetFarrowby().SetCameraBrightness(items->GetInt(0), remote);
}

void SetLocalZoom(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    // The first false selects the local camera. The last argument comes from the page in the
    // remote version; the local call has no such item and passes false.
    if (HasItems(items, 1)) services.GetFarrowby().SetCameraZoom(items->GetInt(0), false, false);
}

void SetRemoteZoom(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 2))
        services.GetFarrowby().SetCameraZoom(items->GetInt(0), true, items->GetBool(1));
}

void GoToLocation(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 2))
        services.GetFarrowby().GoToLocation(items->GetInt(0), items->GetBool(1));
}

// ---- far-end camera (FeccAction: 0..3 the directions, 4 and 5 the zooms) ----
constexpr int kFeccZoomIn = 4;
constexpr int kFeccZoomOut = 5;

void FeccDirection(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 2)) return;
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    // The cast lets one comparison cover both ends of the range: -1 becomes 4294967295 and fails
    // the test just as 4 does.
    const auto direction = static_cast<unsigned>(items->GetInt(0));
    if (!QxhVerify(direction <= 3,
                   "(direction == FECC_ACTION_PAN_LEFT) || (direction == FECC_ACTION_PAN_RIGHT) "
                   "|| (direction == FECC_ACTION_TILT_UP) || (direction == FECC_ACTION_TILT_DOWN)",
                   __FILE__, __LINE__, nullptr))
        return;
    // The second item chooses who moves the camera: true the media engine, false the SIP side.
    // Without a SIP side the false case does nothing.
    if (items->GetBool(1))
        services.GetFarrowby().StartRelativePanTilt(static_cast<int>(direction));
    else if (sip)
        sip->StartFeccAction(static_cast<int>(direction));
}

void FeccStopAll(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    // The page must pass the same choice it started the movement with, since each branch stops
    // only its own side. FeccZoom starts its zooms on the SIP side, which only the false branch
    // reaches.
    if (items->GetBool(0))
        services.GetFarrowby().StopAllRelativePanTilt();
    else if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip())
        sip->StopFeccAction();
}

void FeccZoom(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    // Any value from 1 up zooms in; 0 and negative values zoom out. So 1 sends action 4, while 0
    // and -1 send action 5.
    if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip())
        sip->StartFeccAction(items->GetInt(0) >= 1 ? kFeccZoomIn : kFeccZoomOut);
}

// ---- mouse over the video ----
// Which buttons the page reported pressed and not yet released; UI thread only.
struct MouseButton {
    unsigned int flag;
    bool down;
};
// The flags are in the form WindowsButtons returns, so the handler can test them against its
// result directly.
MouseButton g_mouseButtons[] = {{1, false}, {2, false}, {16, false}};  // left, right, middle

constexpr unsigned char kMouseMove = 0;
constexpr unsigned char kMouseDown = 2;
constexpr unsigned char kMouseUp = 3;

// The page's button bits (1 primary, 2 secondary, 4 middle) as Windows mouse-key flags.
unsigned int WindowsButtons(int pageButtons) {
    // The bits cannot be passed on unchanged, because the page's middle button, 4, is the Shift
    // key among the Windows flags. Primary and middle together, 5, become 1 | 16 = 17.
    return ((pageButtons & 1) ? 1u : 0u) | ((pageButtons & 2) ? 2u : 0u) |
           ((pageButtons & 4) ? 16u : 0u);
}

void MouseEventHandler(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    // The items by position are: 0 the view, 1 the event name, 2 and 3 the pixel position, 5 the
    // buttons held, 6 and 7 the view's size.
    if (!HasItems(items, 8)) return;
    const int width = items->GetInt(6);
    const int height = items->GetInt(7);
    // A view without size has no position inside it; dividing would hand the engine NaN or
    // infinity.
    if (width <= 0 || height <= 0) return;
    const bool view = items->GetBool(0);
    const std::string kind = items->GetString(1).ToString();
    // The position becomes a fraction of the view, so the engine need not know the page's pixel
    // size: 320 in a width of 640 gives 0.5. The cast comes before the division, as integer
    // division would give 0 for every point short of the full width. Positions outside the view
    // are not clamped.
    const double x = static_cast<double>(items->GetInt(2)) / width;
    const double y = static_cast<double>(items->GetInt(3)) / height;
    const unsigned int buttons = WindowsButtons(items->GetInt(5));
    if (kind == "mousemove") {
        services.GetFarrowby().ChildViewMouseHandler(view, kMouseMove, x, y, buttons);
    } else if (kind == "mousedown") {
        for (MouseButton& button : g_mouseButtons) {
            if (!(buttons & button.flag)) continue;
            button.down = true;
            services.GetFarrowby().ChildViewMouseHandler(view, kMouseDown, x, y, button.flag);
        }
    } else if (kind == "mouseup") {
        for (MouseButton& button : g_mouseButtons) {
            // On release the page reports the buttons still held, so the released ones are those
            // marked down and no longer reported. With left and middle down and 16 reported, only
            // flag 1 gets its up event. A release whose press was not recorded sends nothing.
            if (!button.down || (buttons & button.flag)) continue;
            button.down = false;
            services.GetFarrowby().ChildViewMouseHandler(view, kMouseUp, x, y, button.flag);
        }
    }
}
}  // namespace

void ForgetPressedMouseButtons() {
    // Only the record is cleared and the engine gets no up event; a later mouseup for such a
    // button is then ignored until it is pressed again.
    for (MouseButton& button : g_mouseButtons) button.down = false;
}

namespace {
void EditCustomJoystickOption(PageFunction&, const CustomJoystickPage::Links& links) {
    // The sheet keeps just the pointer handed to AddPage. Declared first, the page is destroyed
    // after the sheet and still exists once DoModal has returned.
    auto page = std::make_unique<CustomJoystickPage>(links);
    CPropertySheet sheet(CustomJoystickPage::kSheetCaption);
    sheet.AddPage(page.get());
    // The flag removes the Apply button and must be set before DoModal creates the sheet.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (sheet.DoModal() != 0) page->ApplyToUserPreferences();
}
}  // namespace

void AddRobotBrowserBodies(StationServices& services,
                           const CustomJoystickPage::Links& joystickPage) {
    // The links are captured by value, so the body does not depend on the caller's object after
    // registration. Each name string here must match its table row exactly: a misspelled one still
    // compiles, but the page's call then finds no body and is answered with the row's initial
    // reply.
    AddBrowserBody("QXH_editCustomJoystickOption", [joystickPage](PageFunction& call) {
        EditCustomJoystickOption(call, joystickPage);
    });
    AddBrowserBody("QXH_disableMouseMove", &EngineFlag<&Farrowby::DisableMouseMove>, services);
    AddBrowserBody("QXH_disableZoomScroll", &EngineFlag<&Farrowby::DisableZoomScroll>, services);
    AddBrowserBody("QXH_enableRemoteCameraBrightness",
                   &EngineFlag<&Farrowby::EnableRemoteCameraBrightness>, services);
    AddBrowserBody("QXH_feccDirection", &FeccDirection, services);
    AddBrowserBody("QXH_feccStopAll", &FeccStopAll, services);
    AddBrowserBody("QXH_feccZoom", &FeccZoom);
    AddBrowserBody("QXH_getRobotDebugPageProperties", &GetRobotDebugPageProperties);
    AddBrowserBody("QXH_goToLocation", &GoToLocation, services);
    AddBrowserBody("QXH_isBoxZoomAllowed", &EngineAnswer<&Farrowby::AllowBoxZoomRectangle>,
                   services);
    AddBrowserBody("QXH_isMouseMoveAllowed", &EngineAnswer<&Farrowby::AllowMouseMove>, services);
    AddBrowserBody("QXH_mouseEventHandler", &MouseEventHandler, services);
    AddBrowserBody("QXH_ptzHome", &PtzCommand<10>, services);
    AddBrowserBody("QXH_ptzReset", &PtzCommand<11>, services);
    AddBrowserBody("QXH_rebootRobot", &RebootRobot, services);
    AddBrowserBody("QXH_remoteZoomFinish", &EngineFlag<&Farrowby::RemoteZoomFinish>, services);
    AddBrowserBody("QXH_remoteZoomStart", &EngineFlag<&Farrowby::RemoteZoomStart>, services);
    AddBrowserBody("QXH_runDebuggingOption", &RunDebuggingOption);
    AddBrowserBody("QXH_sendBoxZoomCommandToRobot", &SendBoxZoomCommandToRobot);
    AddBrowserBody("QXH_sendQXHCommand", &SendQXHCommand);
    AddBrowserBody("QXH_sendRobotHeadControl", &SendRobotHeadControl);
    AddBrowserBody("QXH_setBumperSensors", &SetBumperSensors, services);
    AddBrowserBody("QXH_setCursorModeLaser", &EngineAction<&Farrowby::SetCursorModeLaser>,
                   services);
    AddBrowserBody("QXH_setCursorModeLive", &EngineAction<&Farrowby::SetCursorModeLive>, services);
    AddBrowserBody("QXH_setCursorModeNormal", &EngineAction<&Farrowby::SetCursorModeNormal>,
                   services);
    AddBrowserBody("QXH_setLocalBrightness", &SetCameraBrightness<false>, services);
    AddBrowserBody("QXH_setLocalZoom", &SetLocalZoom, services);
    AddBrowserBody("QXH_setRemoteBrightness", &SetCameraBrightness<true>, services);
    AddBrowserBody("QXH_setRemoteZoom", &SetRemoteZoom, services);
}
