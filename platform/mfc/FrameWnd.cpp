/*
 * Ties a frame to the views inside it. The first view created in a frame becomes its active view
 * and from then on is offered commands before the frame's own map. The pane is fitted to the
 * client area on each WM_SIZE of the frame and again whenever a view is created in it.
 */
#include "mfc/FrameWnd.h"

#include "mfc/WndClass.h"

const RECT rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

namespace {
const char* const kFrameClass = "AfxFrameOrView";
}  // namespace

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CLOSE()
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect,
                       CWnd* parent, LPCTSTR, DWORD exStyle, void*) {
    RegisterAfxWindowClass(kFrameClass);
    // Only `left` is tested, and it switches all four values. A rectangle {10, 20, 110, 70}
    // becomes position 10, 20 and size 100 by 50.
    const bool useDefault = rect.left == CW_USEDEFAULT;
    return CreateEx(exStyle, className ? className : kFrameClass, title, style,
                    useDefault ? CW_USEDEFAULT : rect.left, useDefault ? CW_USEDEFAULT : rect.top,
                    useDefault ? CW_USEDEFAULT : rect.right - rect.left,
                    useDefault ? CW_USEDEFAULT : rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    // Commands go to the active view first, as the frame's menu commands do.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CFrameWnd::SetActiveView(CView* view, BOOL) {
    m_pViewActive = view;
}

void CFrameWnd::RecalcLayout(BOOL) {
    // The pane is found by its id, not through m_pViewActive, so an active view with another id
    // keeps its own size.
    HWND pane = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST));
    if (!pane) return;
    RECT client;
    GetClientRect(&client);
    ::MoveWindow(pane, 0, 0, client.right, client.bottom, TRUE);
}

void CFrameWnd::OnClose() {
    // PostNcDestroy deletes the frame, so no member may be touched after this call.
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CView::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                   CWnd* parent, UINT id, void*) {
    RegisterAfxWindowClass(kFrameClass);
    if (!CreateEx(0, className ? className : kFrameClass, windowName, style | WS_CHILD, rect,
                  parent, id))
        return FALSE;
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent)) {
        if (!frame->GetActiveView()) frame->SetActiveView(this);
        // The frame may have had its WM_SIZE before this view existed; without this call the view
        // would keep `rect` until the next one.
        frame->RecalcLayout();
    }
    return TRUE;
}

CFrameWnd* CView::GetParentFrame() const {
    return dynamic_cast<CFrameWnd*>(GetParent());
}

void CView::OnPaint() {
    OnDraw(AfxTempDC());
}
