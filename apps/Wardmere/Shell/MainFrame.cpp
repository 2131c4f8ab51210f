/*
 * Runs the station's main window: it creates the child view, hooks up the updater and USB
 * notifications, and turns window messages into calls on the rest of the application.
 * ResizeBrowserWindow fits the view and the main browser to the client area and decides whether an
 * identity provider's browser hides them; restoring, maximizing and the end of a drag lead to it.
 * Sizing and moving share m_ignoreNextMove, m_windowPos and two counters, and rely on the order in
 * which Windows sends WM_SIZING, WM_MOVE and WM_SIZE.
 */
#include "apps/Wardmere/Shell/MainFrame.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/SignIn/NetworkTest.h"

#include <json/json.h>

#include <algorithm>
#include <utility>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxInfoUtil.h"
#include "Cindral/MonitorUtils.h"
#include "Cindral/QxUtil.h"
#include "Cindral/UpdaterLauncher.h"
#include "Cindral/UpdaterMessages.h"
#include "Gallwent/Gallwent.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/EventHandler.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Session/StationUtilities.h"
#include "apps/Wardmere/Shell/ProxyServerDialog.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/SignIn/LoginFlow.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "mfc/WndClassRegistration.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/DeviceNotification.h"
#include "win32/Gdi.h"
#include "win32/SystemInfo.h"
#include "win32/SystemMenu.h"
#include "win32/WindowLayout.h"

// OnSize sets it and also reads the old value, to tell a return from the task bar from an ordinary
// size change.
bool g_appMinimized = false;

namespace {

constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;
constexpr int kMainAreaElement = 91;
constexpr int kMinimumWidth = 1366;
constexpr size_t kIniBuffer = 1024;
constexpr UINT kUpdaterFrameCreated = 3;
constexpr int kProductIcon = 232;
constexpr int kPartnerIcon = 328;  // the partner edition's

LONG Width(const RECT& r) {
    return r.right - r.left;
}
LONG Height(const RECT& r) {
    return r.bottom - r.top;
}

// The sizing and moving handlers guard this with a counter, so one drag raises one event however
// many messages it produces.
void RaiseTrackEvent(const char* tag) {
    Json::Value value(Json::objectValue);
    value["eventTag"] = tag;
    value["isFeature"] = true;
    EventHandler::InvokeEvent("/segment/track", value);
}

}  // namespace

// The session notification has its own macro because its number is registered at run time and read
// from a variable; the other entries use fixed numbers.
BEGIN_MESSAGE_MAP(MainFrame, QXHFrameWnd)
ON_WM_CREATE()
ON_WM_ACTIVATE()
ON_WM_SETFOCUS()
ON_WM_ENABLE()
ON_WM_ERASEBKGND()
ON_WM_GETMINMAXINFO()
ON_WM_SIZING()
ON_WM_MOVE()
ON_WM_EXITSIZEMOVE()
ON_WM_SIZE()
ON_WM_SETTINGCHANGE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_MESSAGE(WM_BRING_TO_FRONT, &MainFrame::OnBringToFront)
ON_MESSAGE(WM_PROCESS_CEF_MESSAGE, &MainFrame::OnProcessCEFMessage)
ON_MESSAGE(WM_DEVICECHANGE, &MainFrame::OnDeviceChange)
// ---- connections and session ----
ON_MESSAGE(WM_SHOW_MY_ROBOTS_DIALOG, &MainFrame::OnShowMyRobotsDialog)
ON_MESSAGE(WM_CONNECT_TO_OFFICIAL_NAME, &MainFrame::OnConnectToOfficialName)
ON_MESSAGE(WM_CONNECT_TO_SERIAL_NUMBER, &MainFrame::OnConnectToSerialNumber)
ON_MESSAGE(WM_CONNECTION_DONE, &MainFrame::OnConnectionDone)
ON_MESSAGE(WM_SESSION_DONE, &MainFrame::OnSessionDone)
ON_MESSAGE(WM_DEFERRED_PAGE_ACTION, &MainFrame::OnDeferredPageAction)
ON_MESSAGE(WM_HEAD_MOVE, &MainFrame::OnHeadMove)
ON_MESSAGE(WM_LASER_MODE, &MainFrame::OnLaserMode)
ON_MESSAGE(WM_LASER_POSITION, &MainFrame::OnLaserPosition)
ON_MESSAGE(WM_LASER_REQUEST, &MainFrame::OnLaserRequest)
ON_MESSAGE(WM_SECONDARY_HEAD_MOVE, &MainFrame::OnSecondaryHeadMove)
ON_MESSAGE(WM_ZOOM_RECTANGLE, &MainFrame::OnZoomRectangle)
ON_MESSAGE(WM_FROM_VIDEO_MESSAGE, &MainFrame::OnFromVideoMessage)
ON_MESSAGE(WM_COPYDATA, &MainFrame::OnCopyDataMessage)
ON_MESSAGE(WM_SHOW_RECENT_SESSIONS, &MainFrame::OnShowRecentSessions)
// ---- end of connections and session ----
// ---- short handlers ----
ON_MESSAGE(WM_CRITICAL_BATTERY_SHUTDOWN, &MainFrame::OnCriticalBatteryShutdown)
ON_MESSAGE(WM_NEAR_CRITICAL_BATTERY, &MainFrame::OnNearCriticalBattery)
ON_MESSAGE(WM_SIGNAL_STRENGTH, &MainFrame::OnSignalStrength)
ON_MESSAGE(WM_STETHOSCOPE_AVAILABLE, &MainFrame::OnStethoscopeAvailable)
ON_MESSAGE(WM_SHOW_ELSMERE_WIZARD, &MainFrame::OnShowElsmere)
ON_MESSAGE(WM_ELSMERE_COMPLETE, &MainFrame::OnElsmereComplete)
ON_MESSAGE(WM_SHOW_ERROR_MESSAGE, &MainFrame::OnShowErrorMessage)
ON_MESSAGE(WM_DIGEST_CREDENTIALS_SWITCHED, &MainFrame::OnDigestCredentialsSwitched)
ON_MESSAGE(WM_TOGGLE_HANDSET_REQUEST, &MainFrame::OnToggleHandsetRequest)
ON_MESSAGE(WM_RELOAD_ALL_VURADICARE_APPS, &MainFrame::OnReloadAllVuradicareApps)
ON_MESSAGE(WM_FIND_VIDEO_SOURCE_INDEX, &MainFrame::OnFindVideoSourceIndex)
ON_MESSAGE(WM_SET_AUX_VIDEO_FLAG, &MainFrame::OnSetAuxVideoFlag)
ON_MESSAGE(WM_SET_SPLIT_PAIRED_CAMERA_NAMES, &MainFrame::OnSetSplitPairedCameraNames)
ON_MESSAGE(WM_SET_NIGHT_MODE_STATE, &MainFrame::OnSetNightModeState)
ON_MESSAGE(WM_FROM_UPDATER_MSG, &MainFrame::OnFromUpdaterMsg)
ON_MESSAGE(WM_INVOKE_PAGE_EVENT, &MainFrame::OnInvokePageEvent)
ON_REGISTERED_MESSAGE(g_sessionNotificationMessage, &MainFrame::OnSessionNotification)
// ---- end of short handlers ----
// ---- sign-in, dispatch, close, crash ----
ON_MESSAGE(WM_MAIN_THREAD_HANG_CHECK, &MainFrame::OnMainThreadHangCheck)
ON_MESSAGE(WM_CEF_PROCESS_CRASH_PRE_DUMP, &MainFrame::OnCefProcessCrashPreDump)
ON_MESSAGE(WM_CRASH_APP, &MainFrame::OnCrashApp)
ON_MESSAGE(WM_SHOW_PROXY_SERVER_DIALOG, &MainFrame::OnShowProxyServerDialog)
ON_MESSAGE(WM_LOGIN_FLOW, &MainFrame::OnLoginFlow)
ON_WM_TIMER()
// ---- end of sign-in, dispatch, close, crash ----
END_MESSAGE_MAP()

MainFrame::MainFrame(HelmsteadFms2PostDataCallbacks* callbacks, Parts parts)
    : m_view(std::move(parts.panels)),
      m_pFms2PostDataCallbacks(callbacks),
      m_pScreenShareBorderMgr(
          std::make_shared<ScreenShareBorderMgr>(std::move(parts.screenShareBorder))) {
    // Without a network library object no observer is made, and the pointer stays null.
    if (std::shared_ptr<Mervalt> mervalt = theApp.m_mervalt.Get())
        m_pAdapterEventObserver = std::make_unique<AdapterEventObserver>(std::move(mervalt));
    AttachSipObservers();
    unsigned long color = 0;
    // The override applies only when ReadValue returns true; otherwise m_backgroundColor keeps its
    // initial value.
    if (IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "EngineeringOnly",
                            "BackgroundFillColorOverride", &color, 0ul, kIniBuffer))
        m_backgroundColor = static_cast<COLORREF>(color);
}

MainFrame::~MainFrame() {
    DeleteObservers();
    // Cleared only while it still points here, so destroying an old frame cannot drop a newer one.
    if (theApp.m_pMainWnd == this) theApp.m_pMainWnd = nullptr;
}

// Can be called again once the SIP connection manager has been replaced: both observers are
// dropped and rebuilt, the SIP one against the current manager.
void MainFrame::AttachSipObservers() {
    // The old ones detach from the retired model first.
    m_pSipStateObserver.reset();
    m_pNetworkStatusInfoObserver.reset();
    // With no SIP manager the observer is still made, holding a null model owner, and its Update
    // returns at once.
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    m_pSipStateObserver =
        std::make_unique<Attached<SipStateObserverKZ>>(sip ? sip->GetSipGallwent() : nullptr);
    m_pNetworkStatusInfoObserver = std::make_unique<NetworkStatusInfoObserver>();
}

void MainFrame::SipStateObserverKZ::Update(Subject* subject) {
    if (!subject || !m_spSipGallwent) return;
    if (m_spSipGallwent->m_model.sipState.Get() == 1)
        QX_LOG("%s", "Inbound sip connections not supported");
}

BOOL MainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // The base goes first, so the style, class and menu set below have the last word.
    if (!QXHFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    // A class of the program's own name: the close-all tool and a second start find the
    // running station by it.
    if (!AfxRegisterNamedWndClass(kMainFrameWindowClass)) return FALSE;
    cs.lpszClass = kMainFrameWindowClass;
    cs.hMenu = nullptr;
    return TRUE;
}

BOOL MainFrame::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    // The view is asked before the frame; a command it handles does not reach the frame's own
    // handlers.
    if (m_view.OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return QXHFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT MainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Checked before the message map dispatches, which covers the handlers reached through it.
    WM_CHECK_SEQUENCE(m_uiThread);
    return QXHFrameWnd::WindowProc(message, wParam, lParam);
}

int MainFrame::OnCreate(LPCREATESTRUCT cs) {
    QX_LOG("%s", "Creating main frame...");
    m_closeConfirmed = false;
    // WS_CAPTION includes WS_DLGFRAME, so a frame created with a caption skips this. One without
    // it loses its edges and sizing border for the rest of the creation.
    if (!cs || !(static_cast<DWORD>(cs->style) & WS_DLGFRAME)) {
        ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, 0);
        ModifyStyle(WS_CAPTION | WS_THICKFRAME, WS_SYSMENU | WS_MINIMIZEBOX);
    }
    // CWnd's version is called directly, passing over any creation work in QXHFrameWnd; the view
    // is created by hand below. Returning -1 from here makes the window's creation fail.
    if (CWnd::OnCreate(cs) == -1) return -1;
    QX_LOG("%s", "  Parent class create success.");
    const int icon = QxInfoUtil::IsCavrelDLKZ() ? kPartnerIcon : kProductIcon;
    SendMessage(WM_SETICON, ICON_BIG,
                reinterpret_cast<LPARAM>(::LoadIcon(nullptr, MAKEINTRESOURCEA(icon))));
    SetWindowText(theApp.GetUIManager().GetText(127).c_str());

    RECT client;
    GetClientRect(&client);
    QX_LOG("main frame client rect: l=%d t=%d  r=%d b=%d\n", client.left, client.top, client.right,
           client.bottom);
    RECT element = theApp.GetUIManager().GetElementRect(kMainAreaElement, 1, false);
    // Centres the main area: a client 1600 wide and an element 1366 wide give an offset of 117. A
    // client smaller than the element gives 0, so the top left corner stays in sight.
    const LONG dx = std::max<LONG>(0, (Width(client) - Width(element)) / 2);
    const LONG dy = std::max<LONG>(0, (Height(client) - Height(element)) / 2);
    // The wizard places itself by these offsets while no main frame exists.
    station_utilities::SetSavedMainWindowPosition(static_cast<int>(dx), static_cast<int>(dy));
    element = RECT{element.left + dx, element.top + dy, element.right + dx, element.bottom + dy};
    // AFX_IDW_PANE_FIRST is the id by which an MFC frame finds its main pane.
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, element, this,
                       AFX_IDW_PANE_FIRST))
        return -1;
    CreateSessionHandlers();

    // Launched before the message is posted, so that there can be an updater to receive it.
    LaunchUpdaterIfNotRunning();
    PostMessageToUpdater(kUpdaterFrameCreated, 0);

    // FALSE returns this window's own copy of the menu, so the removals affect no other window.
    // SC_CLOSE stays, because OnSize greys and enables it.
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
        RemoveMenu(menu, SC_MOVE, MF_BYCOMMAND);
        RemoveMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        RemoveMenu(menu, SC_SIZE, MF_BYCOMMAND);
    }

    DEV_BROADCAST_DEVICEINTERFACE_A filter;
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
    // Device interface events reach only windows that register for them. If this fails, the flag
    // below is not set and OnDeviceChange falls back to a refresh on each device message.
    m_usbNotification = RegisterDeviceNotificationA(reinterpret_cast<HANDLE>(m_hWnd), &filter,
                                                    DEVICE_NOTIFY_WINDOW_HANDLE);
    if (m_usbNotification) {
        QX_LOG("%s", "Successfully Registered for USB notifications");
        m_usbNotificationsRegistered = true;
    } else {
        QX_LOG("Unable to register for USB notifications: %d", static_cast<int>(GetLastError()));
    }

    // Puts back the caption and sizing border that may have been removed above, before
    // LoadWindowState works on the window.
    ModifyStyle(0, WS_OVERLAPPEDWINDOW);
    LoadWindowState();
    QX_LOG("%s", "Main frame created.");
    return 0;
}

namespace {
// Looks at the browser window's own WS_VISIBLE bit. IsWindowVisible, used below, also needs its
// parents to be visible, so a header inside a hidden parent counts as shown here but not there.
bool HeaderShown() {
    CefRefPtr<VixaCefSimpleHandler> header = theApp.GetIdpHeaderBrowserHandler();
    const HWND window = header ? header->GetBrowserWindowHandle() : nullptr;
    return window && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The identity provider's header browser is shown over the whole client area.
bool HeaderCoversClientArea(const RECT& client) {
    CefRefPtr<VixaCefSimpleHandler> header = theApp.GetIdpHeaderBrowserHandler();
    const HWND window = header ? header->GetBrowserWindowHandle() : nullptr;
    if (!window || !::IsWindowVisible(window)) return false;
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // Only the heights are compared, so a header strip along the top does not count as covering.
    // The rectangle is in screen coordinates, which does not matter for a size.
    return Height(rect) >= Height(client);
}
}  // namespace

void MainFrame::ResizeBrowserWindow() {
    WM_CHECK_SEQUENCE(m_uiThread);
    CefRefPtr<VixaCefSimpleHandler> handler = theApp.GetMainBrowserHandler();
    // Before the browser has a main frame and a window there is nothing to fit, and the view is
    // left as it is too.
    if (!handler || !handler->GetMainFrame()) return;
    HWND browserWindow = handler->GetBrowserWindowHandle();
    if (!browserWindow) return;
    RECT client;
    GetClientRect(&client);
    // Twice in one batch, one pixel taller first, so the browser always sees a size change.
    HDWP batch = BeginDeferWindowPos(1);
    // With a client height of 900 the browser is given 901 and then 900. The returned handle must
    // replace the old one, since the batch may be reallocated as it grows.
    batch = DeferWindowPos(batch, browserWindow, nullptr, client.left, client.top, Width(client),
                           Height(client) + 1, SWP_NOZORDER);
    batch = DeferWindowPos(batch, browserWindow, nullptr, client.left, client.top, Width(client),
                           Height(client), SWP_NOZORDER);
    // DeferWindowPos returns null on failure; such a batch is abandoned, not ended.
    if (batch) EndDeferWindowPos(batch);
    // The identity-provider browsers take the client area instead while they are shown; so
    // does the header browser while it covers the client area (it is made covering it, before
    // the provider's page is asked for): the main browser beneath is not a second window.
    UINT visibility = SWP_SHOWWINDOW;
    if (std::shared_ptr<IdpOauthManager> idp = theApp.GetIdpOauthManager();
        idp && idp->IsIdpBrowserShown()) {
        // The provider's browsers are laid out whether or not the main browser stays visible.
        idp->LayoutIdpBrowsers();
        // A sign-in begun from the main browser keeps it until the header comes with the
        // provider's page.
        if (HeaderShown()) visibility = SWP_HIDEWINDOW;
    } else if (HeaderCoversClientArea(client)) {
        visibility = SWP_HIDEWINDOW;
    }
    // Fills the client area from its corner, replacing the centred place the view got in OnCreate.
    // View and browser share one visibility flag, so they appear and disappear together.
    m_view.SetWindowPos(nullptr, 0, 0, Width(client), Height(client), visibility | SWP_NOZORDER);
    ::SetWindowPos(browserWindow, nullptr, 0, 0, Width(client), Height(client),
                   visibility | SWP_NOZORDER);
}

void MainFrame::CentreView() {
    WM_CHECK_SEQUENCE(m_uiThread);
    RECT client, view;
    GetClientRect(&client);
    m_view.GetWindowRect(&view);
    // For a client 1920 wide and a view 1366 wide, x is 960 - 683 = 277. A view larger than the
    // client is held at 0 instead of starting outside it.
    const LONG x = std::max<LONG>(0, (client.left + client.right) / 2 - Width(view) / 2);
    const LONG y = std::max<LONG>(0, (client.top + client.bottom) / 2 - Height(view) / 2);
    // SWP_NOSIZE makes the two zero sizes ignored; only the position changes.
    m_view.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainFrame::AddVideoMessageCounter(int delta) {
    if (delta == 0) return;
    // Widened to a signed type so that a decrease cannot wrap: a counter of 2 with a delta of -5
    // gives -3, which is then stored as 0.
    const long long value = static_cast<long long>(m_videoMessageCounter.Get()) + delta;
    m_videoMessageCounter.SetByOwner(static_cast<unsigned int>(std::max(0LL, value)));
}

void MainFrame::ResetVideoMessageCounter() {
    if (m_videoMessageCounter.Get() != 0) m_videoMessageCounter.SetByOwner(0);
}

RECT MainFrame::ApplySizingRule(const RECT& proposed, POINT windowPos, bool thumbnail,
                                SIZE thumbnailSize) {
    RECT rect = proposed;
    // A thumbnail has a fixed size, so only the proposed top left corner is used and the 16:9 rule
    // does not apply.
    if (thumbnail) {
        rect.right = rect.left + thumbnailSize.cx;
        rect.bottom = rect.top + thumbnailSize.cy;
        return rect;
    }
    const LONG proposedWidth = Width(proposed);
    const LONG proposedHeight = Height(proposed);
    // Left and top come from the recorded position, not from the proposal, so dragging the left
    // edge of a window at its minimum does not push it across the screen.
    if (proposedWidth <= kMinimumWidth) {
        rect.left = windowPos.x;
        rect.top = windowPos.y;
        rect.right = rect.left + kMinimumWidth;
        rect.bottom = rect.top + proposedHeight;
    }
    // Cross-multiplying tests for 16:9 without rounding, in 64 bits to avoid overflow. A proposal
    // of 1600 by 1000 compares 14400 with 16000, so the height becomes 1600 * 9 / 16 = 900; one of
    // 1200 by 700 is widened to 1366 and gets a height of 768.
    if (static_cast<long long>(proposedWidth) * 9 != static_cast<long long>(proposedHeight) * 16)
        rect.bottom = rect.top + Width(rect) * 9 / 16;
    return rect;
}

// The base is not called, so the default handling of activation does not run.
void MainFrame::OnActivate(UINT, CWnd*, BOOL) {}

void MainFrame::OnSetFocus(CWnd*) {
    // Keyboard input belongs to the view, so the frame passes the focus on. The handle is tested
    // because the frame can get the focus before the view exists.
    if (m_view.GetSafeHwnd()) m_view.SetFocus();
}

void MainFrame::OnEnable(BOOL enable) {
    CWnd::OnEnable(enable);
    // A prompt still pending is offered once the frame accepts input again, for instance after a
    // modal dialog has closed.
    if (enable && m_updatePrompt && m_updatePrompt->IsUpdatePending()) MaybeShowUpdateDialog();
    if (HWND video = QxApps::FindWindowA(QxApps::APP_VIDEO, false)) {
        // The video application's window follows the frame's state. Both values are reduced to
        // bool before comparing, because a BOOL may be any nonzero number, and nothing is called
        // when they already agree.
        if ((::IsWindowEnabled(video) != FALSE) != (enable != FALSE)) ::EnableWindow(video, enable);
    }
}

BOOL MainFrame::OnEraseBkgnd(CDC* dc) {
    if (!dc) return TRUE;
    RECT client{};
    GetClientRect(&client);
    dc->FillSolidRect(client, m_backgroundColor);
    // TRUE tells Windows that the background is done, so it is not erased again with the class
    // brush.
    return TRUE;
}

void MainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (!info || !m_thumbnail) return;
    const SIZE size = GetThumbnailSize();
    // Equal minimum and maximum sizes leave a thumbnail no room to be resized by dragging.
    info->ptMinTrackSize = POINT{size.cx, size.cy};
    info->ptMaxTrackSize = POINT{size.cx, size.cy};
}

void MainFrame::OnSizing(UINT edge, LPRECT rect) {
    // Dragging the left or top edge also sends WM_MOVE; the flag keeps OnMove from counting that
    // as the person moving the window.
    m_ignoreNextMove = true;
    if (m_resizeTrackCount == 0) RaiseTrackEvent("FEATURE_BUTTON_RESIZE_WINDOW");
    ++m_resizeTrackCount;
    CWnd::OnSizing(edge, rect);
    // Windows takes the changed rectangle as the new drag size, so the rule holds throughout the
    // drag.
    if (rect) *rect = ApplySizingRule(*rect, m_windowPos, m_thumbnail, GetThumbnailSize());
}

void MainFrame::OnMove(int x, int y) {
    // Returning here also leaves m_windowPos alone, so during a resize ApplySizingRule keeps using
    // the position from before the drag.
    if (m_ignoreNextMove) {
        m_ignoreNextMove = false;
        return;
    }
    if (m_moveTrackCount == 0) RaiseTrackEvent("FEATURE_BUTTON_MOVE_WINDOW");
    ++m_moveTrackCount;
    CWnd::OnMove(x, y);
    m_windowPos = POINT{x, y};
}

void MainFrame::OnExitSizeMove() {
    // Zeroing both counters lets the next drag raise its tracking event again.
    m_resizeTrackCount = 0;
    m_moveTrackCount = 0;
    // The browser is fitted once at the end of the drag; OnSize does not do it for the steps in
    // between.
    ResizeBrowserWindow();
}

void MainFrame::OnSize(UINT type, int, int) {
    // Drops a flag that no WM_MOVE used up, as when only the right edge was dragged. Left set, it
    // would swallow the next real move.
    m_ignoreNextMove = false;
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    switch (type) {
        case SIZE_RESTORED: {
            const bool wasMinimized = g_appMinimized;
            g_appMinimized = false;
            if (wasMinimized) QX_LOG("%s", "App restored.");
            // Undoes the greying done when the window was minimized during a session.
            if (menu) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
            // Each step of a drag also arrives as SIZE_RESTORED, so the layout runs only on a
            // return from the minimized or maximized state. m_maximized must be read before it is
            // cleared.
            if (wasMinimized || m_maximized) ResizeBrowserWindow();
            m_maximized = false;
            break;
        }
        case SIZE_MINIMIZED:
            QX_LOG("%s", "App minimized.");
            g_appMinimized = true;
            // Closing from the task bar during a session would cut the session off unasked.
            if (menu && Gallwent::Inst().IsConnected())
                EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
            break;
        case SIZE_MAXIMIZED:
            QX_LOG("%s", "App maximized.");
            m_maximized = true;
            g_appMinimized = false;
            if (menu) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
            ResizeBrowserWindow();
            break;
        default:
            break;
    }
}

void MainFrame::OnSettingChange(UINT flags, LPCTSTR section) {
    CWnd::OnSettingChange(flags, section);
    // The work area changes when, for example, the task bar is moved or resized, and a maximized
    // window must then be fitted again. A full-screen window is left alone.
    if (flags == SPI_SETWORKAREA && m_maximized && !m_fullScreen)
        MaximizeWindow(true, false, false);
}

LRESULT MainFrame::OnDeviceChange(WPARAM event, LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if ((event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && header &&
        header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
        const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(data);
        const long count = static_cast<long>(record->dbcc_size) - 32;
        if (count > 1) {
            const char* name = reinterpret_cast<const char*>(record) +
                               offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
            // The name runs on past its one-character array, so strnlen limits the read by the
            // record's size in case no terminator comes first.
            const std::string path(name, strnlen(name, static_cast<size_t>(count)));
            if (event == DBT_DEVICEARRIVAL)
                Norwend::Inst().ControllerArrival(path);
            else
                Norwend::Inst().ControllerRemoval(path);
        }
        // Raised with true for an arrival and false for a removal, even when the record was too
        // short to hold a device name.
        EventHandler::InvokeEvent("/local_devices/update_devices",
                                  Json::Value(event == DBT_DEVICEARRIVAL));
    }
    // Without the registration, arrivals are not reported one by one, so a device message of
    // whatever kind leads to a full refresh.
    if (!m_usbNotificationsRegistered) Norwend::Inst().Refresh();
    return TRUE;
}

LRESULT MainFrame::OnBringToFront(WPARAM, LPARAM) {
    QX_LOG("%s", "WM_BRING_TO_FRONT: bringing the main window to the front.");
    // A minimized window is restored; otherwise StealFocus is tried first and SetForegroundWindow
    // is called only when that fails.
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    else if (!QxUtil::StealFocus(m_hWnd, 0))
        SetForegroundWindow();
    // Where each browser is a desktop window of its own, the person may have minimised it
    // without the frame knowing: the shown browsers are brought to the front themselves.
    bool anyShown = false;
    // Either handler may be null or still without a window; such a browser is passed over and does
    // not count as shown.
    for (CefRefPtr<VixaCefSimpleHandler> handler :
         {theApp.GetMainBrowserHandler(), theApp.GetIdpHeaderBrowserHandler()}) {
        const HWND window = handler ? handler->GetBrowserWindowHandle() : nullptr;
        CefRefPtr<CefBrowser> browser = handler ? handler->GetBrowser() : nullptr;
        if (window && ::IsWindowVisible(window) && browser && browser->GetHost()) {
            browser->GetHost()->SetFocus(true);
            anyShown = true;
        }
    }
    // None shown once the main page is there (a sign-in browser closed on its own, a page that
    // never asked to be shown): the person asked for the station, so its main window comes back
    // with the main browser. A station still loading it shows its windows itself, with the page.
    CefRefPtr<VixaCefSimpleHandler> main = theApp.GetMainBrowserHandler();
    const HWND mainView = main ? main->GetBrowserWindowHandle() : nullptr;
    CefRefPtr<CefBrowser> mainBrowser = main ? main->GetBrowser() : nullptr;
    if (!anyShown && mainView && mainBrowser && !mainBrowser->IsLoading() &&
        mainBrowser->GetHost()) {
        QX_LOG("%s", "WM_BRING_TO_FRONT: no browser was shown; the main browser is shown.");
        // ResizeBrowserWindow may have hidden the view as well as the browser, and a child stays
        // invisible while a parent is hidden, so the whole chain is shown.
        for (HWND window = mainView; window; window = ::GetParent(window))
            ::ShowWindow(window, SW_SHOW);
        mainBrowser->GetHost()->SetFocus(true);
    }
    return 1;
}

void MainFrame::OnDestroy() {
    // Unregistered while the window still exists, since the notifications are addressed to its
    // handle.
    if (m_usbNotification) UnregisterDeviceNotification(m_usbNotification);
    m_usbNotification = nullptr;
    // Cleared before the base handler runs, so the dispatcher no longer holds the handle of a
    // window that is going away.
    UiDispatcher::SetMainWindow(nullptr);
    CWnd::OnDestroy();
}
