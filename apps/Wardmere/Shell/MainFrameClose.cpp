// The main frame's closing and shutdown, and its short handlers of the watchdog, the crash
// messages and the proxy dialog.
//
// A close runs in passes on the UI thread: every wait is a frame timer or a reposted WM_CLOSE,
// so the loop keeps dispatching while popups, browsers and the media engine go away.

#include <json/json.h>

#include <string>
#include <utility>

#include "Anvelle/Logger.h"
#include "Cindral/UpdaterMessages.h"
#include "Dovarin/ModalPopups.h"
#include "Gallwent/Gallwent.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/ProxyServerDialog.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/NetworkTest.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "win32/Messages.h"
#include "win32/Popups.h"

namespace {

constexpr UINT kUpdaterApplicationClosing = 5;
constexpr UINT kBrowserWaitMs = 100;
constexpr UINT kPopupWaitMs = 100;
constexpr int kPopupTitleLength = 260;

// A handler that still has browsers open; identity-provider handlers without a browser count
// as closed.
bool HandlerClosed(const CefRefPtr<VixaCefSimpleHandler>& handler) {
    return handler->IsClosed();
}

}  // namespace

void MainFrame::OnClose() {
    if (m_signOutInProgress) {
        // The sign-out reposts WM_CLOSE when it ends (LoginFlow::Host::TakeCloseAfterSignOut).
        if (m_closeAfterSignOut) return;
        QX_LOG("%s", "Delaying close because sign out is in progress.");
        m_closeAfterSignOut = true;
        return;
    }
    if (!m_closeConfirmed && Gallwent::Inst().IsConnected()) {
        AskPageToEndSession();
        return;
    }
    closeApplication();
}

namespace {
constexpr UINT kPageCloseCheckMs = 100;
// The station ends a session the page did not end as the person's own hang-up would.
constexpr unsigned kHangUpResult = 1;

bool MainPageOpen() {
    CefRefPtr<VixaCefSimpleHandler> main = theApp.GetMainBrowserHandler();
    CefRefPtr<CefBrowser> browser = main ? main->GetBrowser() : nullptr;
    return browser && browser->IsValid();
}
}  // namespace

void MainFrame::AskPageToEndSession() {
    if (m_pageCloseWaits >= 0) return;  // asked already; its wait runs
    if (!MainPageOpen()) return EndSessionAndClose("is gone");
    // The page ends the session first and closes again; it may ask the person before, for as
    // long as the person takes. The station waits only until a listener of the page has it.
    const HWND self = m_hWnd;
    m_pageCloseReceipt = EventHandler::InvokeEventWithReceipt("/app/closed", [self](bool taken) {
        MainFrame* frame = theApp.GetMainFrame();
        if (frame && frame->GetSafeHwnd() == self) frame->OnPageCloseReceipt(taken);
    });
    if (!m_pageCloseReceipt) return EndSessionAndClose("is gone");
    QX_LOG("%s", "Closing during a session: the page is asked to end the session first.");
    m_pageCloseWaits = 0;
    SetTimer(kPageCloseTimer, kPageCloseCheckMs, nullptr);
}

void MainFrame::OnPageCloseReceipt(bool taken) {
    if (m_pageCloseWaits < 0 || m_closing) return;  // the close went on meanwhile
    if (!taken) return EndSessionAndClose("has no listener that took the close request");
    KillTimer(kPageCloseTimer);
    m_pageCloseWaits = -1;  // the page decides; a later close asks it again
    m_pageCloseReceipt = 0;
    QX_LOG("%s", "Closing during a session: the page took the close request and decides.");
}

void MainFrame::OnPageCloseTimer() {
    if (!MainPageOpen()) return EndSessionAndClose("is gone");
    if (++m_pageCloseWaits * kPageCloseCheckMs < kPageCloseWaitMs) return;
    EndSessionAndClose("did not take the close request in time");
}

void MainFrame::EndSessionAndClose(const char* why) {
    KillTimer(kPageCloseTimer);
    EventHandler::ForgetReceipt(std::exchange(m_pageCloseReceipt, 0));
    const bool inSession = Gallwent::Inst().IsConnected();
    QX_LOG("Closing during a session: the page %s; the station %s.", why,
           inSession ? "ends the session and closes" : "closes");
    if (inSession) theApp.SendDisconnectWithResultCode(kHangUpResult, "");
    m_closeConfirmed = true;
    PostMessage(WM_CLOSE, 0, 0);
}

void MainFrame::closeApplication() {
    if (!UiDispatcher::IsUiThread()) {
        // REST routes call this from pool threads, where timers and window destruction do not
        // work: the pass runs on the UI thread instead.
        const HWND self = m_hWnd;
        UiDispatcher::Post([self] {
            MainFrame* frame = theApp.GetMainFrame();
            if (frame && frame->GetSafeHwnd() == self) frame->closeApplication();
        });
        return;
    }
    WM_CHECK_SEQUENCE(m_uiThread);
    m_closing = true;
    KillTimer(kPageCloseTimer);  // the page closed, or the close goes on without it
    EventHandler::ForgetReceipt(std::exchange(m_pageCloseReceipt, 0));
    if (ShouldWaitForPopupsToClose()) {
        SetTimer(kPopupWaitTimer, kPopupWaitMs, nullptr);
        return;
    }
    if (m_closeRepostCount == 0) {
        SaveWindowState();
        Json::Value track(Json::objectValue);
        track["eventTag"] = "FEATURE_BUTTON_CLOSE_WINDOW";
        track["isFeature"] = true;
        EventHandler::InvokeEvent("/segment/track", track);
        m_closedDuringSession = Gallwent::Inst().IsConnected();
        if (m_closedDuringSession) m_view.DestroyAdvancedControls();
        theApp.CloseApplication();  // acts once
    }
    if (ShouldWaitForBrowserToClose()) {
        SetTimer(kBrowserWaitTimer, kBrowserWaitMs, nullptr);
        return;
    }
    if (theApp.GetFarrowby().IsInitialized() && m_closeRepostCount < kMaxCloseReposts) {
        ++m_closeRepostCount;
        PostMessage(WM_CLOSE, 0, 0);
        QX_LOG("%s", "Reposted WM_CLOSE");
        return;
    }
    EventHandler::InvokeEvent("/app/signout");
    PostMessageToUpdater(kUpdaterApplicationClosing, m_closedDuringSession ? 1 : 0);
    CefRefPtr<VixaCefSimpleHandler> handler = theApp.GetMainBrowserHandler();
    QX_LOG("%s", "Closing the main window.");
    QXHFrameWnd::OnClose();  // destroys the window, and with it this object
    if (handler) handler->CloseAllBrowsers(true);
}

bool MainFrame::ShouldWaitForPopupsToClose() {
    WM_CHECK_SEQUENCE(m_uiThread);
    const HWND popup = GetLastActivePopup(m_hWnd);
    const bool force = m_lastDismissedPopup && m_lastDismissedPopup == popup;
    std::string line = "{Shutdown}: ";
    if (popup && popup != m_hWnd) {
        char title[kPopupTitleLength + 1] = {};
        GetWindowTextA(popup, title, sizeof(title));
        line += "Closing popup: ";
        line += title;
    }
    HWND dismissed = nullptr;
    bool wait = false;
    if (dovarin::DismissTopLevelModalPopup(m_hWnd, {}, true, force, &dismissed) &&
        m_popupCloseAttempts <= kMaxPopupCloseAttempts) {
        m_lastDismissedPopup = dismissed;
        wait = true;
    } else {
        KillTimer(kPopupWaitTimer);
        line += "No popups";
    }
    ++m_popupCloseAttempts;
    line += " (" + std::to_string(m_popupCloseAttempts) + ")";
    QX_LOG("%s", line.c_str());
    return wait;
}

bool MainFrame::ShouldWaitForBrowserToClose() {
    WM_CHECK_SEQUENCE(m_uiThread);
    const std::string elapsed =
        std::to_string(m_browserCloseWaits * static_cast<int>(kBrowserWaitMs)) + "ms";
    CefRefPtr<VixaCefSimpleHandler> main = theApp.GetMainBrowserHandler();
    bool allClosed = main && HandlerClosed(main);
    for (const CefRefPtr<VixaCefSimpleHandler>& idp :
         {theApp.GetIdpBrowserHandler(), theApp.GetIdpHeaderBrowserHandler()})
        if (idp && idp->GetMainFrame()) allClosed = allClosed && HandlerClosed(idp);
    if (allClosed) QX_LOG("Browser successfully closed (%s)", elapsed.c_str());
    if (m_browserCloseWaits >= kMaxBrowserCloseWaits)
        QX_LOG("Max shutdown count reached (%s)", elapsed.c_str());
    if (allClosed || m_browserCloseWaits >= kMaxBrowserCloseWaits) {
        KillTimer(kBrowserWaitTimer);
        return false;
    }
    ++m_browserCloseWaits;
    return true;
}

void MainFrame::OnTimer(UINT_PTR id) {
    switch (id) {
        case kPopupWaitTimer:
            if (!ShouldWaitForPopupsToClose()) {
                KillTimer(kPopupWaitTimer);
                m_closeConfirmed = true;
                PostMessage(WM_CLOSE, 0, 0);
            }
            break;
        case kBrowserWaitTimer:
            if (!ShouldWaitForBrowserToClose()) {
                KillTimer(kBrowserWaitTimer);
                PostMessage(WM_CLOSE, 0, 0);
            }
            break;
        case kPageCloseTimer:
            OnPageCloseTimer();
            break;
        case ScreenShareBorderMgr::kFollowTimer:
            OnScreenShareTimer();
            break;
        case FRAME_TIMER_WHEEL_MAIN:
        case FRAME_TIMER_WHEEL_SECOND:
            // One tick uses up what the wheel gathered; the next wheel step starts it again.
            KillTimer(id);
            OnSessionFrameTimer(id);
            break;
        default:
            OnSessionFrameTimer(id);
            break;
    }
}

void MainFrame::DeleteObservers() {
    // The crash handling calls this too: the observers stop before the station closes.
    m_pAdapterEventObserver.reset();
    m_pSipStateObserver.reset();
    m_pNetworkStatusInfoObserver.reset();
}

LRESULT MainFrame::OnMainThreadHangCheck(WPARAM, LPARAM) {
    return 0;
}

LRESULT MainFrame::OnCefProcessCrashPreDump(WPARAM processType, LPARAM) {
    theApp.OnCefProcessCrashPreDumpMessage(processType, win32::GetMessageSenderProcessId());
    return 0;
}

LRESULT MainFrame::OnCrashApp(WPARAM, LPARAM) {
    return theApp.OnCrashAppMessage(win32::GetMessageSenderProcessId());
}

LRESULT MainFrame::OnShowProxyServerDialog(WPARAM, LPARAM) {
    if (m_proxyServerDialog && m_proxyServerDialog->GetSafeHwnd() &&
        m_proxyServerDialog->IsWindowVisible())
        return 0;
    m_proxyServerDialog = std::make_unique<ProxyServerDialog>();  // reads the current settings
    if (!m_proxyServerDialog->Create(this))
        QX_LOG("%s", "ERROR: The proxy server dialog could not be made.");
    return 0;
}
