#pragma once
// The on-screen (touch) keyboard's focus tracking. There is no touch keyboard here: the
// station's request is recorded so that tests see it was made, and the result a test sets is
// returned (S_OK by default).

#include "win32/Types.h"

namespace win32 {
// What IInputPanelConfiguration::EnableFocusTracking answers; counts the requests.
long EnableInputPanelFocusTracking();
int InputPanelFocusTrackingRequests();
void SimulateInputPanelResult(long result);  // 0 = S_OK; a failure code otherwise
void ResetInputPanel();
}  // namespace win32
