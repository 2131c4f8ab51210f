/*
 * Connects script on a page to the registered page functions. The binder checks the current
 * frame's origin and then sets one script function per registered name on the window. When the
 * page calls one, Execute gets that name, has the factory create the function object and runs its
 * renderer body. IsOneWay answers from the function table and runs nothing.
 */
#include "apps/Wardmere/WebHost/PageFunctionBinder.h"

#include <memory>

#include "Anvelle/Logger.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_Function.h"
#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "apps/Wardmere/WebHost/PageCallPolicy.h"
#include "apps/Wardmere/WebHost/WebAssetServer.h"
#include "cef/CefBrowser.h"

bool MainFrameCefV8Handler::Execute(const CefString& name, CefRefPtr<CefV8Value>,
                                    const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                    CefString&) {
    try {
        std::unique_ptr<QXH_Function> function(
            QXHFunctionFactory::createQXHFunction(name.ToString(), arguments));
        CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
        CefRefPtr<CefV8Value> result;
        // Without a function object or a current context the result stays null and the call still
        // returns true; only an exception makes it false.
        if (function && context) result = function->ExecuteInRendererProcess(context->GetFrame());
        retval = result;
        return true;
    } catch (...) {
        return false;
    }
}

bool MainFrameCefV8Handler::IsOneWay(const std::string& name, std::string& value) {
    // A name missing from the table is not one-way, and value is then left as it was.
    const PageFunctionRow* row = FindPageFunctionRow(name);
    if (!row || row->mode != PageFunctionMode::Send) return false;
    // The two robot text commands answer true whatever happens to them (RobotFunctions.cpp).
    const bool answersTrue =
        name == "QXH_sendBoxZoomCommandToRobot" || name == "QXH_sendRobotHeadControl";
    value = answersTrue ? "true" : "";
    return true;
}

void BindQXHWindowFunctions(CefRefPtr<CefV8Value> window) {
    if (!window) return;
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
    const std::string url = frame ? frame->GetURL().ToString() : std::string();
    // With no context or frame the url is empty, which fails the scheme check, so nothing is
    // bound.
    if (!pagecallpolicy::IsWebApplicationOrigin(url, WebAssetServer::WebApplicationHost())) return;
    // One handler can serve every name because Execute is told which was called. The references
    // held by the script functions keep it alive after this returns.
    CefRefPtr<MainFrameCefV8Handler> handler = new MainFrameCefV8Handler();
    for (const auto& entry : QXHFunctionFactory::map)
        window->SetValue(entry.first, CefV8Value::CreateFunction(entry.first, handler),
                         V8_PROPERTY_ATTRIBUTE_NONE);
}
