// The main frame's window placement: the size and place kept in the INI between runs, maximize
// and restore, and the full-screen and thumbnail modes the page and the video program ask for.
// UI thread.

#include <algorithm>
#include <filesystem>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/MonitorUtils.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/SystemInfo.h"
#include "win32/WindowLayout.h"

namespace {

constexpr int kMainAreaElement = 91;  // as in MainFrame.cpp: the page's main area
constexpr int kSmallScreenWidth = 1366;
constexpr int kSmallScreenHeight = 768;
constexpr size_t kIniBuffer = 1024;
constexpr const char* kSystemSection = "System";

// The comparisons are strict, so rectangles that only share an edge do not intersect: if one ends
// at x = 100 and the other starts there, 100 < 100 fails.
bool Intersects(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

// One small dimension is enough: 1920 by 768 starts maximized, while 1920 by 1080 does not.
bool MainFrame::StartsMaximizedOn(int monitorWidth, int monitorHeight) {
    return monitorWidth <= kSmallScreenWidth || monitorHeight <= kSmallScreenHeight;
}

// Places the window from the five saved values, or from defaults when any of them can't be read.
// The reads stop at the first failure, and then none of the values is used: the restore members
// keep what they held, and the monitor size decides whether to start maximized.
void MainFrame::LoadWindowState() {
    WM_CHECK_SEQUENCE(m_uiThread);
    const std::filesystem::path ini = IniUtils::IniFile::GetVIXAIniPath();
    int x = 0, y = 0, cx = 0, cy = 0;
    bool maximized = false;
    const bool allRead =
        IniUtils::ReadValue(ini, kSystemSection, "WindowX", &x, 0, kIniBuffer) &&
        IniUtils::ReadValue(ini, kSystemSection, "WindowY", &y, 0, kIniBuffer) &&
        IniUtils::ReadValue(ini, kSystemSection, "WindowCX", &cx, 0, kIniBuffer) &&
        IniUtils::ReadValue(ini, kSystemSection, "WindowCY", &cy, 0, kIniBuffer) &&
        IniUtils::ReadValue(ini, kSystemSection, "WindowMaximized", &maximized, false, kIniBuffer);
    bool startMaximized;
    if (allRead) {
        m_windowPos = POINT{x, y};
        m_restorePos = POINT{x, y};
        m_restoreSize = SIZE{cx, cy};
        // The move comes before the maximized branch because GetMonitorRect(false) picks the
        // monitor nearest the window. Without it the frame would fill the monitor it was created
        // on, not the one it was saved on.
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        startMaximized = maximized;
    } else {
        const RECT primary = GetMonitorRect(true);
        startMaximized = StartsMaximizedOn(RectWidth(primary), RectHeight(primary));
    }

    if (startMaximized) {
        QX_LOG("%s", "Starting up in maximized mode");
        const RECT monitor = GetMonitorRect(false);
        SetWindowPos(nullptr, monitor.left, monitor.top, RectWidth(monitor), RectHeight(monitor),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        QX_LOG("%s", "Starting up in windowed mode");
        const SIZE element = theApp.GetUIManager().GetElementSize(kMainAreaElement, 0, false);
        RECT rect{0, 0, element.cx, element.cy};
        // Grows the page's area by the borders and caption of the current style, so the client
        // area, not the outer window, gets the element's size.
        AdjustWindowRect(&rect, GetStyle(), FALSE);
        LONG width = RectWidth(rect), height = RectHeight(rect);
        // The saved size counts only if it exceeds the element both ways. With an element of 1000
        // by 700, a saved 1200 by 650 is dropped because 650 is not above 700, and the default
        // size is used for both dimensions.
        if (m_restoreSize.cx > element.cx && m_restoreSize.cy > element.cy) {
            width = m_restoreSize.cx;
            height = m_restoreSize.cy;
        }
        SetWindowPos(nullptr, m_restorePos.x, m_restorePos.y, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RECT window;
        GetWindowRect(&window);
        // Centres the window on the primary monitor when there was no saved place, or when the
        // saved one no longer touches a monitor, for example after a display was unplugged. A 1200
        // by 800 window on 1920 by 1080 goes to (360, 140).
        if (!allRead || !Intersects(window, MonitorUtils::GetNearestMonitorRect(window, true))) {
            const RECT primary = GetMonitorRect(true);
            SetWindowPos(nullptr, (RectWidth(primary) - RectWidth(window)) / 2,
                         (RectHeight(primary) - RectHeight(window)) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    // Has to come last: it may maximize the window, and MaximizeWindow records the window's
    // current rectangle as the one to restore to.
    DisableMaximizeRestoreIfNecessary();
}

// A windowed frame saves its live rectangle. A maximized one saves the place and size remembered
// before it was maximized, so the next run still has a windowed size to go back to. Writing stops
// at the first failure, which is only logged, and values already written stay in the file.
void MainFrame::SaveWindowState() {
    WM_CHECK_SEQUENCE(m_uiThread);
    int x = m_restorePos.x, y = m_restorePos.y, cx = m_restoreSize.cx, cy = m_restoreSize.cy;
    if (!m_maximized) {
        RECT window;
        GetWindowRect(&window);
        x = window.left;
        y = window.top;
        cx = RectWidth(window);
        cy = RectHeight(window);
    }
    const std::filesystem::path ini = IniUtils::IniFile::GetVIXAIniPath();
    if (!(IniUtils::WriteValue(ini, kSystemSection, "WindowX", x) &&
          IniUtils::WriteValue(ini, kSystemSection, "WindowY", y) &&
          IniUtils::WriteValue(ini, kSystemSection, "WindowCX", cx) &&
          IniUtils::WriteValue(ini, kSystemSection, "WindowCY", cy) &&
          IniUtils::WriteValue(ini, kSystemSection, "WindowMaximized", m_maximized)))
        QX_LOG("%s", "Unable to save window state.");
}

void MainFrame::DisableMaximizeRestoreIfNecessary() {
    WM_CHECK_SEQUENCE(m_uiThread);
    // The setting starts out true and is also read with true as its default, so an INI without it
    // leads to the maximized, locked window.
    bool yuvOverlay = true;
    IniUtils::ReadValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", &yuvOverlay,
                        true, kIniBuffer);
    if (yuvOverlay && m_maximizeRestoreAllowed) {
        QX_LOG("%s", "Disabling maximize/restore");
        MaximizeWindow(true, false, false);
        // Cleared only after the forced maximize. From then on the test above fails, so further
        // calls do nothing.
        m_maximizeRestoreAllowed = false;
    }
}

// Maximizes the window, or puts it into full-screen or thumbnail mode. A window not yet maximized,
// or a forced call, has its rectangle remembered first. One already maximized enters a mode
// without touching the remembered rectangle, and with no mode asked for the call returns at once.
void MainFrame::MaximizeWindow(bool force, bool fullScreen, bool thumbnail) {
    WM_CHECK_SEQUENCE(m_uiThread);
    bool remember = false;
    if (!m_maximized || force)
        remember = true;
    else if (!fullScreen && !thumbnail)
        return;
    // The view is hidden while the frame changes shape and shown again at the end only if it was
    // visible here, so a view hidden on purpose stays hidden.
    const bool viewVisible = m_view.GetSafeHwnd() && m_view.IsWindowVisible();
    if (viewVisible) m_view.ShowWindow(SW_HIDE);
    if (fullScreen || thumbnail) {
        // Must be taken before m_maximized is set at the end. RestoreWindow and SetThumbnailMode
        // read it to decide whether leaving the mode goes back to a maximized or a windowed frame.
        m_wasMaximizedBeforeMode = m_maximized;
        // Full screen loses the caption and sizing border. The thumbnail keeps its caption but
        // loses the border and the minimize and maximize boxes.
        ModifyStyle(fullScreen ? (WS_CAPTION | WS_THICKFRAME)
                               : (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
                    0, SWP_FRAMECHANGED);
    }
    if (remember) {
        // Read before ShowWindow, since afterwards the rectangle would be the maximized one.
        RECT window;
        GetWindowRect(&window);
        m_restorePos = POINT{window.left, window.top};
        m_restoreSize = SIZE{RectWidth(window), RectHeight(window)};
        ShowWindow(SW_MAXIMIZE);
    }
    // Runs after ShowWindow, so this rectangle and not the maximized one is the final size.
    if (fullScreen || thumbnail) {
        const RECT monitor = MonitorUtils::GetNearestMonitorRect(m_hWnd, false);
        if (fullScreen) {
            SetWindowPos(nullptr, monitor.left, monitor.top, RectWidth(monitor),
                         RectHeight(monitor), SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            const SIZE size = GetThumbnailSize();
            // Set down from the monitor's top by a dialog frame and caption height, then made
            // topmost so it floats over other programs. SetThumbnailMode takes the topmost state
            // off again.
            SetWindowPos(
                nullptr, monitor.left,
                monitor.top + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION),
                size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
    }
    ResizeBrowserWindow();
    if (viewVisible) m_view.ShowWindow(SW_SHOW);
    // Set for the two modes as well, so a later RestoreWindow accepts them without force.
    m_maximized = true;
}

// Undoes MaximizeWindow. Leaving a mode entered from a maximized frame covers the monitor again
// and leaves m_maximized true. In the other cases the frame goes back to the remembered place and
// the flag is cleared. Unless forced, a frame that isn't maximized is left alone.
void MainFrame::RestoreWindow(bool force, bool fullScreen, bool thumbnail) {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (!m_maximized && !force) return;
    const bool viewVisible = m_view.GetSafeHwnd() && m_view.IsWindowVisible();
    if (viewVisible) m_view.ShowWindow(SW_HIDE);
    bool placed = false;
    if (fullScreen || thumbnail) {
        // The caption and border must be back before the size is worked out below, because
        // AdjustWindowRect measures them from the current style.
        ModifyStyle(0, WS_CAPTION | WS_THICKFRAME, SWP_FRAMECHANGED);
        if (m_wasMaximizedBeforeMode) {
            const RECT monitor = MonitorUtils::GetNearestMonitorRect(m_hWnd, false);
            SetWindowPos(nullptr, monitor.left, monitor.top, RectWidth(monitor),
                         RectHeight(monitor), SWP_NOZORDER | SWP_NOACTIVATE);
            placed = true;
        }
    } else {
        ModifyStyle(0, WS_THICKFRAME, SWP_FRAMECHANGED);
    }
    if (!placed) {
        const SIZE element = theApp.GetUIManager().GetElementSize(kMainAreaElement, 0, false);
        RECT rect{0, 0, element.cx, element.cy};
        AdjustWindowRect(&rect, GetStyle(), FALSE);
        LONG width = RectWidth(rect), height = RectHeight(rect);
        // Same rule as in LoadWindowState: the remembered size is used only when it exceeds the
        // element in both dimensions.
        if (element.cx < m_restoreSize.cx && element.cy < m_restoreSize.cy) {
            width = m_restoreSize.cx;
            height = m_restoreSize.cy;
        }
        const RECT target{m_restorePos.x, m_restorePos.y, m_restorePos.x + width,
                          m_restorePos.y + height};
        ShowWindow(SW_RESTORE);
        m_view.SetWindowPos(nullptr, target.left, target.top, width, height,
                            SWP_NOZORDER | SWP_NOACTIVATE);
        if (thumbnail)
            SetWindowPos(nullptr, target.left, target.top, width, height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        m_maximized = false;
        CentreView();
    }
    if (viewVisible) m_view.ShowWindow(SW_SHOW);
}

// Asking for the current state does nothing, and entering is refused during dual video, which
// leaves m_fullScreen false. The choice of alternate is not stored, so the call that leaves must
// pass the same value as the one that entered for both video messages to carry the same number.
void MainFrame::SetFullScreenMode(bool on, bool alternate) {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (on == m_fullScreen) return;
    const int videoMessage = alternate ? 8 : 6;
    if (on) {
        if (m_view.GetDualVideo()) return;
        if (m_view.GetAlternateInterface()) m_view.SetAlternateInterface(false);
        MaximizeWindow(false, true, false);
        Jandrel::PostMessage(videoMessage, 1);
        m_fullScreen = true;
    } else {
        RestoreWindow(false, true, false);
        // RestoreWindow shows the view again only if it was visible on entry; this shows it in
        // either case.
        m_view.ShowWindow(SW_SHOW);
        Jandrel::PostMessage(videoMessage, 0);
        m_fullScreen = false;
    }
}

void MainFrame::SetThumbnailMode(bool on) {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (on == m_thumbnail) return;
    if (!on) {
        m_thumbnail = false;
        RestoreWindow(true, false, true);
        // Forced because RestoreWindow left m_maximized true in this case, and an unforced call
        // would return without doing anything.
        if (m_wasMaximizedBeforeMode) MaximizeWindow(true, false, false);
        // RestoreWindow brings back the caption and border but not the minimize and maximize boxes
        // that entering the thumbnail removed.
        ModifyStyle(0, WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, SWP_FRAMECHANGED);
        ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_view.ShowWindow(SW_SHOW);
        Jandrel::PostMessage(7, 0);
        ResizeBrowserWindow();
        return;
    }
    if (m_view.GetDualVideo()) return;
    if (m_view.GetAlternateInterface()) m_view.SetAlternateInterface(false);
    MaximizeWindow(false, false, true);
    Jandrel::PostMessage(7, 1);
    m_thumbnail = true;
}

// Moves the window, size unchanged, to the top left of the nearest work area if any part of it
// lies outside. A 400 by 300 window hanging 100 pixels over the edge has 90000 of its 120000
// pixels inside, so it is moved. An invalid handle is ignored.
void MainFrame::KeepOnMonitor(HWND window) {
    RECT rect;
    if (!::GetWindowRect(window, &rect)) return;
    const RECT work = MonitorUtils::GetNearestMonitorRect(rect, true);
    const RECT inside{std::max(rect.left, work.left), std::max(rect.top, work.top),
                      std::min(rect.right, work.right), std::min(rect.bottom, work.bottom)};
    // With no overlap both differences can be negative, and their product would look like a real
    // area, so that case counts as 0. The 1LL factor makes the multiplication 64-bit.
    const long long insideArea = inside.right > inside.left && inside.bottom > inside.top
                                     ? 1LL * RectWidth(inside) * RectHeight(inside)
                                     : 0;
    if (insideArea < 1LL * RectWidth(rect) * RectHeight(rect))
        ::MoveWindow(window, work.left, work.top, RectWidth(rect), RectHeight(rect), TRUE);
}

// A fifth of the primary monitor's width, with a 4:3 picture below the caption and 45 extra
// pixels. At 1920 wide that is 384 by 288 + 45 = 333, plus the dialog frame and caption heights.
SIZE MainFrame::GetThumbnailSize() const {
    const RECT primary = MonitorUtils::GetPrimaryMonitorRect(false);
    const LONG width = static_cast<LONG>(RectWidth(primary) * 0.2);
    const LONG height = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + 45 +
                        static_cast<LONG>(static_cast<float>(width) * 0.75f);
    return SIZE{width, height};
}

RECT MainFrame::GetMonitorRect(bool primary) {
    return primary ? MonitorUtils::GetPrimaryMonitorRect(false)
                   : MonitorUtils::GetNearestMonitorRect(m_hWnd, false);
}
