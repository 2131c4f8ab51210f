/*
 * Passes two engine events on to the station: the context becoming ready and a second start of the
 * program.
 */
#include "apps/Wardmere/WebHost/VixaSimpleAppBrowser.h"

#include "Anvelle/Logger.h"
#include "Cindral/QXHMsg.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "mfc/Wnd.h"

void VixaSimpleAppBrowser::OnContextInitialized() {
    SimpleAppBrowser::OnContextInitialized();
    m_services.OnCefContextInitialized();
}

bool VixaSimpleAppBrowser::OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine>,
                                                       const CefString&) {
    QX_LOG("%s", "OnAlreadyRunningAppRelaunch: bringing existing KZ window to the foreground.");
    CWnd* frame = m_services.GetMainWindow();
    // A second start may come before the main window exists; both a missing frame and one without
    // a window end as null.
    HWND hwnd = frame ? frame->GetSafeHwnd() : nullptr;
    if (hwnd)
        QXHMsg::Send(hwnd, WM_BRING_TO_FRONT, 0, 0);
    else
        QX_LOG("%s", "OnAlreadyRunningAppRelaunch: no main frame window yet, nothing to show.");
    // True keeps the engine from its default handling of a relaunch.
    return true;
}
