#pragma once
// Page events: an event path such as "/app/signout" with an optional JSON value, raised in a
// browser's page.
//
// Delivery: the browser side sends the process message "Kestwin.PageEvent" [path, JSON text]
// to the renderer of the target frame; there EventHandlerImpl::OnRendererMessageReceive (the
// renderer application's process-message hook) calls every listener the page registered for
// that browser (through the page function QXH_EventSource) with (path, value). An event that
// finds no listener is logged and dropped.

#include <string>

#include "cef/CefBrowser.h"
#include "cef/CefV8.h"

namespace Json {
class Value;
}

namespace EventHandler {
// Without a frame the event goes to the primary browser's main frame. False when there is
// no target.
bool InvokeEvent(const std::string& path);
bool InvokeEvent(const std::string& path, const Json::Value& value);
bool InvokeEvent(const std::string& path, const Json::Value& value, CefRefPtr<CefFrame> frame);
// Asks the primary browser's renderer to crash (debugging). The renderer calls its crash-
// notice hook with true first. A renderer that runs inside the browser process refuses.
bool ForceRendererCrash();
}  // namespace EventHandler

namespace EventHandlerImpl {
inline constexpr const char* kPageEventMessage = "Kestwin.PageEvent";
inline constexpr const char* kForceCrashMessage = "Kestwin.ForceCrash";

// Renderer side: the process-message hook of the renderer application.
void OnRendererMessageReceive(CefRefPtr<CefBrowser> browser, cef_process_id_t sourceProcess,
                              CefRefPtr<CefProcessMessage> message);
// Renderer thread: registers a page function as a listener of the browser's events in the
// current script context. False without a context or for a value that is not a function.
bool AddListener(CefRefPtr<CefV8Value> listener);
// Renderer thread: drops the listeners registered in this context (context released).
void RemoveListeners(CefRefPtr<CefV8Context> context);
// Renderer thread: number of listeners of the browser (tests).
size_t ListenerCount(int browserId);
}  // namespace EventHandlerImpl
