#pragma once
// Test support: plays a page that listens to page events. Registers a listener in the frame's
// current document (as the page does through QXH_EventSource) and records every event that
// reaches it, with its value written as compact JSON. Needs the renderer application to pass
// its process messages to EventHandlerImpl::OnRendererMessageReceive. Lifetime: the document.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cef/CefBrowser.h"
#include "cef/CefV8.h"

namespace Json {
class Value;
}

struct PageEvent {
    std::string path;
    bool hasValue = false;
    std::string json;  // the value as compact JSON ("" without a value)
};

class PageEventRecorder {
public:
    // False from Listening() when the frame has no document or the listener was refused.
    explicit PageEventRecorder(CefRefPtr<CefFrame> frame);
    ~PageEventRecorder();
    PageEventRecorder(const PageEventRecorder&) = delete;
    PageEventRecorder& operator=(const PageEventRecorder&) = delete;
    bool Listening() const { return m_listening; }
    std::vector<PageEvent> Events();
    // Runs UI work until at least count events arrived; false on time-out.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The page's view of a script value as JSON (functions and undefined become null).
    static Json::Value ToJson(CefRefPtr<CefV8Value> value);

private:
    class Listener;
    CefRefPtr<Listener> m_listener;
    bool m_listening = false;
};
