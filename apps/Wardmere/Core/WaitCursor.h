#pragma once
// The application's wait cursor (CCmdTarget::BeginWaitCursor / EndWaitCursor): shown while
// at least one Begin is not yet ended. The stations's windows are headless here, so the
// cursor is state that tests read. UI thread.

namespace WaitCursor {
void Begin();
void End();  // no effect when none is shown
bool IsShown();
int Depth();
}  // namespace WaitCursor
