#pragma once
// Window page functions with a class of their own: monitor facts and the renderer's memory
// watch (answered in the renderer), the theme, and the page's error log.

#include "Lorrimer/QXH_EventSource.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"

class QXH_getDefaultThemeId : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// The screen's DPI zoom in percent (96 DPI = 100).
class QXH_getMonitorDPIZoom : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

class QXH_getNumberOfDisplays : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// The renderer's working set against the reference the browser side keeps (in MB).
class QXH_isRendererMemoryUsageTooHigh : public PageFunction {
public:
    static constexpr int kAllowedGrowthMB = 200;
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
class QXH_measureBaseRendererMemoryUsage : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// The page's error reports are accepted and not logged.
class QXH_logJavaScriptError : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override { return nullptr; }
};

// The renderer process's working set in MB (bytes / 1,000,000); -1 when it cannot be read.
int RendererWorkingSetMB();
