#pragma once
// The window library's frame and plain-window bases. They add no data and no behaviour to
// MFC's CFrameWnd and CWnd; the product's windows derive from them.

#include "mfc/FrameWnd.h"
#include "mfc/Wnd.h"

class QXHFrameWnd : public CFrameWnd {
public:
    QXHFrameWnd() = default;
    ~QXHFrameWnd() override = default;
};

class QXHWnd : public CWnd {
public:
    QXHWnd() = default;
    ~QXHWnd() override = default;
};
