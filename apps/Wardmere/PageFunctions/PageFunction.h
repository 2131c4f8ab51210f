#pragma once
// Base of the station's page functions. Its renderer body is the table's: it tests the
// page's arguments as the row says, sends the typed list one way or waits for the reply, and
// converts the reply. Its browser body is the one registered under the function's name
// (BrowserBodies.h); until a feature registers one, the call is logged and a waiting call is
// answered with the row's initial reply at once, so no page call hangs.
//
// Lifetime: one object per call per side (created by name, one body run, deleted); it holds
// nothing beyond what QXH_Function holds.

#include <functional>
#include <string>

#include "Lorrimer/QXH_Function.h"
#include "apps/Wardmere/Core/PageFunctionTable.h"

class PageFunction : public QXH_Function {
public:
    ~PageFunction() override = default;

    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override;

    // ---- for browser bodies (UI thread) ----
    // The typed items the renderer sent (an empty list when it sent none).
    CefRefPtr<CefListValue> Items();
    // Opens this call's reply channel and writes the reply once; false when nobody waits.
    bool Reply(const std::string& text);
    bool ReplyBytes(const void* bytes, unsigned size);

    // This function's row; null for a name outside the table.
    const PageFunctionRow* Row();

protected:
    // ---- for renderer bodies ----
    // The page's arguments pass the row's test (a failure is reported when the row says so).
    bool TestArguments(const char* argRules);
    bool TestArguments() { return TestArguments(Row() ? Row()->arguments : ""); }
    CefRefPtr<CefListValue> ArgumentList(const char* argRules);
    // Sends and waits; the reply, or `initial` when none came within the bound.
    std::string WaitForReply(CefRefPtr<CefFrame> frame, CefRefPtr<CefListValue> list,
                             const std::string& initial);
    // Runs the browser body registered under bodyName (a name-only subclass passes its base's
    // name: one body serves the variants and tells them apart by GetName()).
    CefRefPtr<CefV8Value> RunRegisteredBrowserBody(const std::string& bodyName);
    // Runs a browser body so that a waiting caller hears back even when the body throws: the
    // empty reply is written (if none was) before the exception goes on to the caller.
    void RunBrowserBody(const std::function<void()>& body);
};
