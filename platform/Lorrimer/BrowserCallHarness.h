#pragma once
// Test support: runs the browser body of a registered page function as the main frame would
// for a waiting call, without an engine, and reads what it replied.

#include <string>

#include "cef/CefValues.h"

struct BrowserCallOutcome {
    bool created = false;  // the name is registered
    bool replied = false;  // the body wrote a reply
    std::string reply;
};

// items: the typed list the renderer body would send (null for none). The body runs on the
// calling thread; its reply channel is a fresh one of this call.
BrowserCallOutcome RunBrowserBody(const std::string& name, CefRefPtr<CefListValue> items);
