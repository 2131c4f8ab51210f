#pragma once
// A browser's view on the station's side, for either engine: a real window of the Windows
// stand-in (it draws nothing), so the station can show, move and size it and find it as a child
// of its parent. With Chromium the page itself is drawn in Chromium's own window.

#include "cef/CefBrowser.h"

namespace cef_engine {

// Made on the UI thread; null (and logged) when it cannot be made. The caller destroys it.
CefWindowHandle CreateBrowserWindow(const CefWindowInfo& info, int id);

}  // namespace cef_engine
