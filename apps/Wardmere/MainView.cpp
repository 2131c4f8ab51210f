#include "apps/Wardmere/MainView.h"

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Globals.h"
#include "apps/Wardmere/MainFrame.h"
#include "apps/Wardmere/SystemPreferences.h"
#include "apps/Wardmere/WardmereApp.h"
#include "mfc/WndClassRegistration.h"
#include "win32/Clock.h"
#include "win32/SystemInfo.h"
#include "win32/WindowLayout.h"

BEGIN_MESSAGE_MAP(MainView, QXHWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_VIEW_LOGIN, &MainView::OnLogin)
    ON_MESSAGE(WM_VIEW_DISCONNECT, &MainView::OnDisconnect)
END_MESSAGE_MAP()

MainView::MainView() = default;

MainView::~MainView() = default;

BOOL MainView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.style &= ~static_cast<LONG>(WS_BORDER);
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, AfxLoadStandardArrowCursor(),
                                       AfxSysColorBrush(COLOR_WINDOW + 1), nullptr);
    return TRUE;
}

int MainView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // A session on screen must not be interrupted by sleep, a dark display or the screen saver.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &m_savedScreenSaverTimeout, 0);
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, 0, nullptr, 0);
    return 0;
}

void MainView::OnDestroy() {
    SetThreadExecutionState(ES_CONTINUOUS);
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(m_savedScreenSaverTimeout), nullptr, 0);
    KillTimer(1);
    CWnd::OnDestroy();
}

void MainView::OnSetFocus(CWnd* old) { CWnd::OnSetFocus(old); }

void MainView::SetVisibleControls(bool connected, int robotType) {
    QX_LOG("%s", "Setting visible controls...");
    SystemPreferences* preferences = GetSystemPreferences();
    if (connected) {
        switch (robotType) {
            case 4:
            case 5:
                QX_LOG("%s", "  Robot type standard.");
                if (preferences) preferences->pluginReminderDisabled = false;
                break;
            case 6:
                QX_LOG("%s", "  Robot type SIP.");
                if (preferences) preferences->pluginReminderDisabled = true;
                break;
            case 8:
            case 10:
            case 12:
            case 13:
                QX_LOG("%s", " Robot type Zure or Tavlow.");
                if (preferences) preferences->pluginReminderDisabled = true;
                break;
            default: break;
        }
        QX_LOG("%s", "  Showing/Hiding robot and battery windows...");
        QX_LOG("  hasBattery=%d, isGuest=%d", g_robotConfig.hasBattery() ? 1 : 0,
               Gallwent::Inst().GetSessionRole() == 2 ? 1 : 0);
    } else {
        QX_LOG("%s", "  to non-connected state.");
        if (preferences) preferences->pluginReminderDisabled = false;
    }
    QX_LOG("%s", "Visible controls set.");
}

void MainView::NoteVideoCallHeartbeat() { m_lastVideoCallHeartbeat = GetTickCount(); }

LRESULT MainView::OnLogin(WPARAM, LPARAM lParam) {
    QX_LOG("OnLogin() robotType=%d, robotConfig.getRemoteType()=%d", static_cast<int>(lParam),
           g_robotConfig.getRemoteType());
    if (g_appMinimized) ::ShowWindow(g_mainFrameHwnd, SW_RESTORE);
    SetVisibleControls(true, g_robotConfig.getRemoteType());
    return 0;
}

LRESULT MainView::OnDisconnect(WPARAM, LPARAM) { return 0; }
