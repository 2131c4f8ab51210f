#pragma once
// Screen-share page functions with a class of their own.

#include <cstdint>
#include <map>
#include <string>

#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"
#include "win32/Types.h"

class QXH_getUserDesktopSharingSetting : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};

// The application windows the user may share, listed in the renderer (the browser side's
// reply is only awaited, not used).
class QXH_getWindowsOSWindowList : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
    // The enumeration callback: lParam is a std::map<std::int64_t, std::string>* of handle
    // to title; shareable windows are added, the enumeration always goes on.
    static BOOL WindowListCallback(HWND hwnd, LPARAM lParam);
};

// (isMonitor, start, target[, leaveVideoMute]): answers whether the share started/stopped.
class QXH_startScreenShare : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
