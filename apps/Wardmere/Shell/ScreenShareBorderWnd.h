#pragma once
// The native windows that mark a screen share: a thin click-through green frame piece around
// what is shared, and the preview over a candidate window or display asking "Share this
// window?" with Yes and No. Both are drawn by their WM_PAINT (recorded headless, see
// mfc/PaintDC.h). UI thread only.

#include <functional>

#include "apps/Wardmere/Core/QXHDialog.h"
#include "mfc/AfxControls.h"
#include "mfc/Dialog.h"
#include "win32/LayeredWindows.h"

// One piece of the frame: a layered, click-through tool window whose key colour is
// transparent, so only its green edge shows.
class ScreenShareBorderWnd : public QXHDialog {
public:
    static constexpr UINT IDD = 202;
    static constexpr COLORREF kKeyColor = RGB(1, 2, 3);
    static constexpr COLORREF kFrameColor = RGB(0, 255, 0);

    ScreenShareBorderWnd();
    // Made hidden, owned by `owner` (null: no owner, as for a display's frame).
    BOOL Create(HWND owner);
    BOOL OnInitDialog() override;

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();

    DECLARE_MESSAGE_MAP()
};

// The preview: transparent except for its label and button boxes; it closes itself on Yes,
// No, a click outside the buttons or when it loses activation, and brings the return window
// back to the top. Yes also calls `onShare`.
class PreviewBackgroundBorderWnd : public CDialog {
public:
    static constexpr UINT IDD = 203;
    static constexpr int IDC_YES = 1586;
    static constexpr int IDC_NO = 1587;
    static constexpr COLORREF kBoxColor = RGB(240, 240, 240);

    PreviewBackgroundBorderWnd(HWND returnWindow, std::function<void()> onShare);
    BOOL Create(HWND owner);
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    // WM_CLOSE ends here: the modeless preview's window goes.
    void OnCancel() override { DestroyWindow(); }

    // The label box and the button box under it, in client coordinates.
    static RECT LabelBox(const RECT& client);
    static RECT ButtonBox(const RECT& client);

    afx_msg void OnYes();
    afx_msg void OnNo();
    afx_msg LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);

    HWND m_hReturnWindow;
    CButton m_yes;
    CButton m_no;

private:
    void CloseAndReturn();
    std::function<void()> m_onShare;

    DECLARE_MESSAGE_MAP()
};
