// Page-function calls that reach the browser process: each runs its browser body here, on
// the UI thread; the call's payload tokens are taken (and freed) whatever happens, and
// tokens nobody registered (a value posted from outside) do nothing.

#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/WebHost/PageCallForwarding.h"

LRESULT MainFrame::OnProcessCEFMessage(WPARAM wParam, LPARAM lParam) {
    return RunPageCallMessage(wParam, lParam);
}
