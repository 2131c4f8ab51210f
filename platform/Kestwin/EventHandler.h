#pragma once
// Page events: an event path such as "/app/signout" with an optional JSON value, raised in a
// browser's page.
//
// Delivery: the browser side sends the process message "Kestwin.PageEvent" [path, JSON text]
// to the renderer of the target frame; there EventHandlerImpl::OnRendererMessageReceive (the
// renderer application's process-message hook) calls every listener the page registered for
// that browser (through the page function QXH_EventSource) with (path, value). An event that
// finds no listener is logged and dropped.
//
// An event raised with a receipt tells the browser side whether a listener took it: the
// renderer answers "Kestwin.PageEventTaken" [receipt, taken] once its listeners have run (an
// engine whose pages run elsewhere once the page has run them), and the browser's client hands
// that to EventHandlerImpl::OnBrowserMessageReceive.

#include <functional>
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
// Raises the event (no value) in the primary browser's page and tells, on the UI thread,
// whether a listener of the page took it: true once one has run it, false when the page has no
// listener or every listener threw. Nothing is told while the event reaches no listener (no
// renderer, a hung or gone page): the caller bounds its wait and forgets the receipt when it
// stops waiting. The receipt's number; 0 when the event was not raised (taken is not called).
int InvokeEventWithReceipt(const std::string& path, std::function<void(bool taken)> taken);
void ForgetReceipt(int receipt);
// Asks the primary browser's renderer to crash (debugging). The renderer calls its crash-
// notice hook with true first. A renderer that runs inside the browser process refuses.
bool ForceRendererCrash();
}  // namespace EventHandler

namespace EventHandlerImpl {
inline constexpr const char* kPageEventMessage = "Kestwin.PageEvent";
inline constexpr const char* kForceCrashMessage = "Kestwin.ForceCrash";
inline constexpr const char* kPageEventTakenMessage = "Kestwin.PageEventTaken";

// Browser side (UI thread): a renderer's receipt of an event, handed to whoever waits for it.
// False for any other message.
bool OnBrowserMessageReceive(CefRefPtr<CefProcessMessage> message);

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
