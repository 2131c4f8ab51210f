#pragma once
// Painting, headless: a CPaintDC records what a WM_PAINT handler draws into its window's
// drawing (rectangles filled, lines with their pen, texts with their box and format), which
// tests read with AfxLastDrawing; a WM_ERASEBKGND handler's fills go to the window's background
// likewise (AfxLastBackground). Each paint replaces the window's previous drawing; the
// drawing of a destroyed window is forgotten when the next paint of any window starts.
// UI thread of the window; the record itself is guarded for any reader.

#include <string>
#include <vector>

#include "mfc/Wnd.h"

constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;

struct DrawOp {
    enum class Kind { FillRect, Line, Text };
    Kind kind = Kind::FillRect;
    RECT rect;  // FillRect and Text; Line: from (left, top) to (right, bottom)
    COLORREF color = 0;
    int penStyle = PS_SOLID;             // Line
    int penWidth = 0;                    // Line
    std::string text;                    // Text
    UINT format = 0;                     // Text
    bool transparentBackground = false;  // Text
};

class CPen {
public:
    CPen(int style, int width, COLORREF color) : m_style(style), m_width(width), m_color(color) {}
    int m_style;
    int m_width;
    COLORREF m_color;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    void FillSolidRect(const RECT& rect, COLORREF color) override;
    // The pen selected before (null for the default black pen).
    CPen* SelectObject(CPen* pen);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    int SetBkMode(int mode);
    int DrawText(const CString& text, LPRECT rect, UINT format);

private:
    HWND m_window;
    std::vector<DrawOp> m_ops;
    CPen* m_pen = nullptr;
    POINT m_position{0, 0};
    int m_bkMode = OPAQUE;
};

// What the window's last paint drew, in order; empty when it never painted.
std::vector<DrawOp> AfxLastDrawing(HWND window);
// What the window's last WM_ERASEBKGND filled, in order; empty when it never erased.
std::vector<DrawOp> AfxLastBackground(HWND window);
