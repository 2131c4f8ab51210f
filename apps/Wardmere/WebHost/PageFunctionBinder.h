#pragma once
// The renderer's binder of the page-callable functions: every name registered with the
// page-function framework (QXHFunctionFactory::map) becomes a function of the window object
// of each new script context on the web-application origin, all served by one
// MainFrameCefV8Handler. Renderer main thread.

#include "cef/CefV8.h"
#include "cef/OneWayFunctions.h"

class MainFrameCefV8Handler : public CefV8Handler, public cef_engine::OneWayFunctions {
public:
    // Runs the named function's renderer body; its value (undefined when none) goes to the
    // page. False when creation or the body threw.
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                 const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                 CefString& exception) override;
    // The table's Send-mode functions: the page needs nothing back from them.
    bool IsOneWay(const std::string& name, std::string& value) override;
    IMPLEMENT_REFCOUNTING(MainFrameCefV8Handler);
};

// The bridge callback (SimpleApp::SetBrowserBridgeCallback) of a renderer: binds the names on
// `window` when the current context's frame is on https:// + the web-application host, and
// nothing on any other frame.
void BindQXHWindowFunctions(CefRefPtr<CefV8Value> window);
