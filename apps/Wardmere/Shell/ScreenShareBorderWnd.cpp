/*
 * Draws and runs the two windows of a screen share. Each constructor makes sure the dialog
 * templates are registered, so a later Create can find its template by IDD. The frame piece paints
 * its inside in the key colour, which the layered window turns transparent, and leaves a green
 * edge. The preview derives its boxes from the client size both when it moves its buttons and when
 * it paints, so the two stay aligned. Each way out of the preview goes through CloseAndReturn,
 * which posts the close and lets the running handler finish first.
 */
#include "apps/Wardmere/Shell/ScreenShareBorderWnd.h"

#include <utility>

#include "mfc/PaintDC.h"

namespace {
// The function-local static runs the lambda on the first call alone, however many windows are
// constructed, so each IDD is registered once.
void RegisterTemplatesOnce() {
    static const bool registered = [] {
        DialogTemplate border;
        border.style = WS_POPUP;
        border.exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
        border.rect = RECT{0, 0, 6, 6};
        AfxRegisterDialogTemplate(ScreenShareBorderWnd::IDD, border);

        DialogTemplate preview;
        preview.style = WS_POPUP;
        preview.exStyle = WS_EX_TRANSPARENT;
        preview.rect = RECT{0, 0, 400, 300};
        preview.items = {
            {PreviewBackgroundBorderWnd::IDC_YES, "Button", "Yes", WS_VISIBLE, {60, 160, 190, 190}},
            {PreviewBackgroundBorderWnd::IDC_NO, "Button", "No", WS_VISIBLE, {210, 160, 340, 190}},
        };
        AfxRegisterDialogTemplate(PreviewBackgroundBorderWnd::IDD, preview);
        return true;
    }();
    (void)registered;
}

// The four edges of the client rectangle, clockwise from the top-left corner.
void DrawEdges(CPaintDC& dc, const RECT& r) {
    // Four connected lines that end where they began. The pen is centred on this path, so on the
    // client rectangle half of its width falls outside the window and is clipped.
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
}
}  // namespace

// ---- ScreenShareBorderWnd ----

BEGIN_MESSAGE_MAP(ScreenShareBorderWnd, QXHDialog)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

ScreenShareBorderWnd::ScreenShareBorderWnd() : QXHDialog(IDD) {
    RegisterTemplatesOnce();
}

BOOL ScreenShareBorderWnd::Create(HWND owner) {
    return CreateFromTemplate(IDD, owner, 0, 0);
}

BOOL ScreenShareBorderWnd::OnInitDialog() {
    QXHDialog::OnInitDialog();
    // The key colour has to be set before the window is shown, or its inside would cover the
    // shared content. With LWA_COLORKEY alone, the alpha argument 0 is not used.
    SetLayeredWindowAttributes(m_hWnd, kKeyColor, 0, LWA_COLORKEY);
    return TRUE;
}

// Returning TRUE tells Windows the background is done, so no brush is painted; OnPaint fills the
// inside itself.
BOOL ScreenShareBorderWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void ScreenShareBorderWnd::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    // Inset by 5, half of the 10-wide pen below. For a client area of 1920 x 1080 the key colour
    // covers 5..1915 by 5..1075, and the green line shows in the 5 pixels left along each side.
    dc.FillSolidRect(RECT{client.left + 5, client.top + 5, client.right - 5, client.bottom - 5},
                     kKeyColor);
    CPen pen(PS_SOLID, 10, kFrameColor);
    CPen* old = dc.SelectObject(&pen);
    DrawEdges(dc, client);
    // The old pen goes back before the local pen is destroyed, as a GDI object must not be deleted
    // while a device context holds it.
    dc.SelectObject(old);
}

// ---- PreviewBackgroundBorderWnd ----

BEGIN_MESSAGE_MAP(PreviewBackgroundBorderWnd, CDialog)
ON_BN_CLICKED(PreviewBackgroundBorderWnd::IDC_YES, &PreviewBackgroundBorderWnd::OnYes)
ON_BN_CLICKED(PreviewBackgroundBorderWnd::IDC_NO, &PreviewBackgroundBorderWnd::OnNo)
ON_MESSAGE(WM_LBUTTONUP, &PreviewBackgroundBorderWnd::OnLButtonUp)
ON_WM_ACTIVATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

PreviewBackgroundBorderWnd::PreviewBackgroundBorderWnd(HWND returnWindow,
                                                       std::function<void()> onShare)
    : CDialog(IDD), m_hReturnWindow(returnWindow), m_onShare(std::move(onShare)) {
    RegisterTemplatesOnce();
}

BOOL PreviewBackgroundBorderWnd::Create(HWND owner) {
    return CreateFromTemplate(IDD, owner, 0, 0);
}

void PreviewBackgroundBorderWnd::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_YES, m_yes);
    DDX_Control(dx, IDC_NO, m_no);
}

// cx is half the width, which is the middle because client coordinates start at 0. A client area
// of 800 x 600 gives cx 400 and top 300 - 60 = 240, so the label is 250,240 to 550,280.
RECT PreviewBackgroundBorderWnd::LabelBox(const RECT& client) {
    const LONG cx = (client.right - client.left) / 2;
    const LONG top = client.top + (client.bottom - client.top) / 2 - 60;
    return RECT{cx - 150, top, cx + 150, top + 40};
}

// Shares the label's sides and starts at its bottom, so the two read as one box: for 800 x 600 it
// is 250,280 to 550,330.
RECT PreviewBackgroundBorderWnd::ButtonBox(const RECT& client) {
    const RECT label = LabelBox(client);
    return RECT{label.left, label.bottom, label.right, label.bottom + 50};
}

// Posting WM_CLOSE, rather than destroying the window here, keeps the window and its members alive
// until the calling handler returns.
void PreviewBackgroundBorderWnd::CloseAndReturn() {
    PostMessage(WM_CLOSE, 0, 0);
    if (m_hReturnWindow) ::BringWindowToTop(m_hReturnWindow);
}

void PreviewBackgroundBorderWnd::OnYes() {
    CloseAndReturn();
    // Runs while the close is still queued. An empty callback is allowed and makes Yes behave like
    // No.
    if (m_onShare) m_onShare();
}

void PreviewBackgroundBorderWnd::OnNo() {
    CloseAndReturn();
}

LRESULT PreviewBackgroundBorderWnd::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    // The buttons take their own clicks; one that reaches the window fell outside them.
    CloseAndReturn();
    return Default();
}

void PreviewBackgroundBorderWnd::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    if (state == WA_INACTIVE) CloseAndReturn();
    CDialog::OnActivate(state, other, minimized);
}

BOOL PreviewBackgroundBorderWnd::OnEraseBkgnd(CDC*) {
    // The covered window shows through everything but the boxes.
    return TRUE;
}

void PreviewBackgroundBorderWnd::OnSize(UINT, int cx, int cy) {
    const RECT buttons = ButtonBox(RECT{0, 0, cx, cy});
    // WM_SIZE can arrive before DoDataExchange has attached the buttons, hence the handle checks.
    // For 800 x 600 Yes spans 260..390 and No 410..540, both 10 below the top of the button box.
    if (m_yes.GetSafeHwnd()) m_yes.MoveWindow(buttons.left + 10, buttons.top + 10, 130, 30);
    if (m_no.GetSafeHwnd()) m_no.MoveWindow(buttons.right - 140, buttons.top + 10, 130, 30);
}

void PreviewBackgroundBorderWnd::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    RECT label = LabelBox(client);
    const RECT buttons = ButtonBox(client);
    dc.FillSolidRect(label, kBoxColor);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(CString("Share this window?"), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.FillSolidRect(buttons, kBoxColor);
    CPen outer(PS_DOT, 15, ScreenShareBorderWnd::kFrameColor);
    CPen* old = dc.SelectObject(&outer);
    DrawEdges(dc, client);
    CPen inner(PS_DOT, 5, ScreenShareBorderWnd::kFrameColor);
    // The outer pen is deselected here but must stay alive until now; old still holds the
    // context's original pen, which the last SelectObject puts back.
    dc.SelectObject(&inner);
    DrawEdges(dc, RECT{label.left, label.top, buttons.right, buttons.bottom});
    dc.SelectObject(old);
}
