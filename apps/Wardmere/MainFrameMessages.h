#pragma once
// Window messages of the main frame and its view that several parts of the station send.
// The full table of the main frame's messages grows here.

#include "win32/Types.h"

constexpr UINT WM_BRING_TO_FRONT = 0x80D;
constexpr UINT WM_PROCESS_CEF_MESSAGE = 0x8002;
constexpr UINT WM_LOGIN_FLOW = 0x8105;
constexpr WPARAM LOGIN_FLOW_PERFORM_FMS2_LOGIN = 3;
constexpr WPARAM LOGIN_FLOW_PERFORM_FMS2_SIGNOUT = 7;

constexpr UINT WM_VIEW_LOGIN = 0x900;
constexpr UINT WM_VIEW_DISCONNECT = 0x901;
constexpr UINT WM_VIEW_BATTERY_LEVEL = 0x902;
