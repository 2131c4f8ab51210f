#pragma once
// WM_LOGIN_FLOW: the sign-in steps posted to the main frame (wParam = the code).
// The numbers live in the main frame's one table of messages.

#include "apps/Wardmere/Core/MainFrameMessages.h"
