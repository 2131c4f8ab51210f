#include "mfc/PaintDC.h"

#include <map>
#include <mutex>
#include <utility>

namespace {
struct Drawings {
    std::mutex mutex;
    std::map<HWND, std::vector<DrawOp>> byWindow;
};
Drawings& Store() {
    static Drawings drawings;
    return drawings;
}
}  // namespace

CPaintDC::CPaintDC(CWnd* window) : m_window(window ? window->GetSafeHwnd() : nullptr) {}

CPaintDC::~CPaintDC() {
    if (!m_window) return;
    std::lock_guard lock(Store().mutex);
    auto& byWindow = Store().byWindow;
    for (auto it = byWindow.begin(); it != byWindow.end();)
        it = IsWindow(it->first) ? std::next(it) : byWindow.erase(it);
    byWindow[m_window] = std::move(m_ops);
}

void CPaintDC::FillSolidRect(const RECT& rect, COLORREF color) {
    DrawOp op;
    op.kind = DrawOp::Kind::FillRect;
    op.rect = rect;
    op.color = color;
    m_ops.push_back(op);
}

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

std::vector<DrawOp> AfxLastDrawing(HWND window) {
    std::lock_guard lock(Store().mutex);
    const auto it = Store().byWindow.find(window);
    return it == Store().byWindow.end() ? std::vector<DrawOp>() : it->second;
}
