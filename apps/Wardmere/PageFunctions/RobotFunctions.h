#pragma once
// Robot page functions with a class of their own.

#include "apps/Wardmere/PageFunctions/PageFunction.h"

// Far-end camera move: (direction 0..3, through the media engine). A direction outside 0..3
// is refused here already, so nothing moves.
class QXH_feccDirection : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

class QXH_getRobotTypeFromHwSubtype : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// Text commands for the robot: one text argument; the page always gets true.
class QXH_sendBoxZoomCommandToRobot : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
class QXH_sendRobotHeadControl : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

class QXH_shouldShowRobotDebugPage : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// The mouse buttons the page reported pressed count as released (tests, a new session).
void ForgetPressedMouseButtons();
