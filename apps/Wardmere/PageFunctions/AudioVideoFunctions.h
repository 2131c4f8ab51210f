#pragma once
// Audio and video page functions with a class of their own.

#include "apps/Wardmere/PageFunctions/GeneratedPageFunctions.h"

class QXH_getDefaultMuteState : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

class QXH_getPreferredCameraName : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// The secondary input: QXH_onVideoInput's bodies under this function's own name, which the
// browser body reads to pick the secondary input.
class QXH_onVideoInputSecondary : public QXH_onVideoInput {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override {
        QXH_onVideoInput::ExecuteInRendererProcess(frame);
        return nullptr;
    }
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override {
        return RunRegisteredBrowserBody("QXH_onVideoInput");
    }
};

// Video-window layout: at least 10 integers and a double (sent); a 12th argument is script
// text run in the page.
class QXH_updateVideoPosition : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
