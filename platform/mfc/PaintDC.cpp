/*
 * Keeps the last drawing and the last background of each window in two maps under one mutex. A
 * CPaintDC collects its operations privately and hands them over whole when destroyed, so a reader
 * sees the previous drawing or the complete new one. Background fills go into the shared map one
 * at a time.
 */
#include "mfc/PaintDC.h"

#include <map>
#include <mutex>
#include <utility>

namespace {
struct Drawings {
    std::mutex mutex;
    std::map<HWND, std::vector<DrawOp>> byWindow;
    std::map<HWND, std::vector<DrawOp>> backgrounds;
};
Drawings& Store() {
    static Drawings drawings;
    return drawings;
}

DrawOp Fill(const RECT& rect, COLORREF color) {
    DrawOp op;
    op.kind = DrawOp::Kind::FillRect;
    op.rect = rect;
    op.color = color;
    return op;
}

// Forgets what destroyed windows drew, so that a new window with a reused handle starts empty.
void ForgetDestroyed(std::map<HWND, std::vector<DrawOp>>& byWindow) {
    // The caller must hold the lock. erase returns the next element, which keeps the loop valid
    // after a removal.
    for (auto it = byWindow.begin(); it != byWindow.end();)
        it = IsWindow(it->first) ? std::next(it) : byWindow.erase(it);
}

class BackgroundDC : public CDC {
public:
    HWND m_window = nullptr;
    void FillSolidRect(const RECT& rect, COLORREF color) override {
        if (!m_window) return;
        std::lock_guard lock(Store().mutex);
        Store().backgrounds[m_window].push_back(Fill(rect, color));
    }
};
}  // namespace

void CDC::FillSolidRect(const RECT&, COLORREF) {}

CDC* CWnd::AfxBackgroundDC(HWND window) {
    // One object serves all erases on a thread and is retargeted by each call, so callers must
    // neither keep nor delete the pointer.
    thread_local BackgroundDC dc;
    dc.m_window = window;
    std::lock_guard lock(Store().mutex);
    ForgetDestroyed(Store().backgrounds);
    if (window) Store().backgrounds[window].clear();
    return &dc;
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window ? window->GetSafeHwnd() : nullptr) {}

CPaintDC::~CPaintDC() {
    if (!m_window) return;
    std::lock_guard lock(Store().mutex);
    ForgetDestroyed(Store().byWindow);
    // A paint that drew nothing still replaces the old drawing with an empty one.
    Store().byWindow[m_window] = std::move(m_ops);
}

void CPaintDC::FillSolidRect(const RECT& rect, COLORREF color) {
    m_ops.push_back(Fill(rect, color));
}

// The pen is borrowed and must outlive the lines drawn with it; LineTo copies its values.
CPen* CPaintDC::SelectObject(CPen* pen) {
    return std::exchange(m_pen, pen);
}

void CPaintDC::MoveTo(int x, int y) {
    m_position = POINT{x, y};
}

void CPaintDC::LineTo(int x, int y) {
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    op.rect = RECT{m_position.x, m_position.y, x, y};
    op.color = m_pen ? m_pen->m_color : 0;
    op.penStyle = m_pen ? m_pen->m_style : PS_SOLID;
    op.penWidth = m_pen ? m_pen->m_width : 1;
    m_ops.push_back(op);
    // The end becomes the next start: from 0,0, lines to 10,0 and 10,5 make a connected path.
    m_position = POINT{x, y};
}

int CPaintDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}

int CPaintDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.rect = rect ? *rect : RECT{};
    op.text = text.GetString();
    op.format = format;
    op.transparentBackground = m_bkMode == TRANSPARENT;
    m_ops.push_back(op);
    return 16;  // the height of one line of the default font
}

// Returns a copy, so the caller can read it after the lock is released.
std::vector<DrawOp> AfxLastDrawing(HWND window) {
    std::lock_guard lock(Store().mutex);
    const auto it = Store().byWindow.find(window);
    return it == Store().byWindow.end() ? std::vector<DrawOp>() : it->second;
}

std::vector<DrawOp> AfxLastBackground(HWND window) {
    std::lock_guard lock(Store().mutex);
    const auto it = Store().backgrounds.find(window);
    return it == Store().backgrounds.end() ? std::vector<DrawOp>() : it->second;
}
