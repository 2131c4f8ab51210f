#pragma once
// The framework's own page function: the page calls QXH_EventSource(listener) to receive the
// page events raised for its browser; the listener is called with (path, value).
// Returns true to the page when the listener was registered, false otherwise.

#include "Lorrimer/QXH_Function.h"

class QXH_EventSource : public QXH_Function {
public:
    QXH_EventSource();
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
