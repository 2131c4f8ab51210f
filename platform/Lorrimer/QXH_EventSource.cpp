/*
 * Registers the page's first argument as a page-event listener and returns the outcome to the page
 * as a boolean.
 */
#include "Lorrimer/QXH_EventSource.h"

#include "Anvelle/Logger.h"
#include "Kestwin/EventHandler.h"

QXH_EventSource::QXH_EventSource() {
    SetName("QXH_EventSource");
}

CefRefPtr<CefV8Value> QXH_EventSource::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    auto arguments = GetArgumentsForRenderer();
    // The emptiness test must come first, since the others read arguments[0].
    if (arguments.empty() || !arguments[0] || !arguments[0]->IsFunction()) {
        QX_LOG("WARNING: QXH_EventSource needs a listener function.");
        return CefV8Value::CreateBool(false);
    }
    return CefV8Value::CreateBool(EventHandlerImpl::AddListener(arguments[0]));
}
