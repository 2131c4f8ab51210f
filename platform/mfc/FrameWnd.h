#pragma once
// CFrameWnd and CView, headless. Both are made on the heap and delete themselves after their
// window is destroyed (PostNcDestroy). A frame closed with WM_CLOSE destroys its window; when
// it is the application's main window the thread's loop then ends (WM_QUIT, code 0).
// The view with id AFX_IDW_PANE_FIRST is kept at the size of the frame's client area.

#include "mfc/Wnd.h"

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
extern const RECT rectDefault;  // {CW_USEDEFAULT...}: the system picks

class CView;

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)

public:
    CFrameWnd() = default;
    BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCTSTR menuName = nullptr,
                DWORD exStyle = 0, void* context = nullptr);
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual void RecalcLayout(BOOL notify = TRUE);

    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);

protected:
    void PostNcDestroy() override { delete this; }
    CView* m_pViewActive = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)

public:
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr) override;
    CFrameWnd* GetParentFrame() const;
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate() {}

    afx_msg void OnPaint();

protected:
    void PostNcDestroy() override { delete this; }

    DECLARE_MESSAGE_MAP()
};
