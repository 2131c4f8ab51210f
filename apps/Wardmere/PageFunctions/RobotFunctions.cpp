#include "apps/Wardmere/PageFunctions/RobotFunctions.h"

#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/Robot/DeviceTypeDisplayName.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

using namespace page_functions;

CefRefPtr<CefV8Value> QXH_feccDirection::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    if (!TestArguments()) return nullptr;
    const int direction = GetArgumentsForRenderer()[0]->GetIntValue();
    if (!QXH_VERIFY(direction >= 0 && direction <= 3)) return nullptr;
    SendAsynchMessageToBrowserProcess(frame, ArgumentList(Row()->arguments));
    return nullptr;
}

CefRefPtr<CefV8Value> QXH_getRobotTypeFromHwSubtype::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    if (!TestArguments()) return nullptr;
    std::string name;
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

void AddRobotBrowserBodies() {}
