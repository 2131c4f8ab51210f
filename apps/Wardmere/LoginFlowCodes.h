#pragma once
// WM_LOGIN_FLOW: the sign-in steps posted to the main frame (wParam = the code).
// NOTE for the merge: the main frame's message list defines the same numbers; keep one.

#include "win32/Types.h"

constexpr UINT WM_LOGIN_FLOW = 0x8105;

enum LoginFlowCode : WPARAM {
    LOGIN_FLOW_PERFORM_FMS2_LOGIN = 3,
    LOGIN_FLOW_FMS2_AUTH_COMPLETED = 4,
    LOGIN_FLOW_CW_COMPLETED_FROM_FMS2 = 5,
    LOGIN_FLOW_PERFORM_FMS2_SIGNOUT = 7,
};
