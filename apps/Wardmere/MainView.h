#pragma once
// The client window of the main frame (embedded as MainFrame::m_view, reachable as
// g_pMainView) and the parent of the main browser. While it exists the system and the display
// stay awake and the screen saver is off; both come back when it is destroyed.
// UI thread only. Lifetime: the frame's.

#include "Dovarin/QXHFrameWnd.h"
#include "win32/Types.h"

constexpr UINT WM_VIEW_LOGIN = 0x900;
constexpr UINT WM_VIEW_DISCONNECT = 0x901;
constexpr UINT WM_VIEW_BATTERY_LEVEL = 0x902;

class MainView : public QXHWnd {
public:
    MainView();
    ~MainView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Logs and sets the plug-in reminder switch for the robot type; (false, -1) at start-up
    // and after a session.
    void SetVisibleControls(bool connected, int robotType);
    bool GetDualVideo() const { return m_dualVideo; }
    bool GetAlternateInterface() const { return m_altInterface; }
    void NoteVideoCallHeartbeat();
    int GetSavedScreenSaverTimeout() const { return m_savedScreenSaverTimeout; }

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg LRESULT OnLogin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDisconnect(WPARAM wParam, LPARAM lParam);

private:
    int m_savedScreenSaverTimeout = 0;
    bool m_altInterface = false;
    BYTE m_videoSizeMode = 0;
    DWORD m_lastVideoCallHeartbeat = 0;
    bool m_dualVideo = false;
    int m_lastToolIndex = -1;

    DECLARE_MESSAGE_MAP()
};
