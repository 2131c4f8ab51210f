/*
 * Ties a document's validity flag to the V8 context stack: Enter pushes the context only while the
 * flag holds, and Invalidate clears it. Exit does not look at the flag, so a context invalidated
 * while entered can still be popped.
 */
#include "cef/DocumentContext.h"

#include "Anvelle/Logger.h"
#include "cef/V8ContextStack.h"

namespace cef_engine {

DocumentContext::DocumentContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 std::string evalRefusal, std::string evalException)
    : m_browser(browser),
      m_frame(frame),
      m_global(CefV8Value::CreateObject(nullptr, nullptr)),
      m_evalRefusal(std::move(evalRefusal)),
      m_evalException(std::move(evalException)) {}

bool DocumentContext::Enter() {
    if (!m_valid) return false;
    PushV8Context(this);
    return true;
}

bool DocumentContext::Exit() {
    return PopV8Context(this);
}

bool DocumentContext::Eval(const CefString& code, const CefString&, int,
                           CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) {
    QX_LOG("ERROR: %s (%zu characters).", m_evalRefusal.c_str(), code.size());
    retval = nullptr;
    // A fresh exception for each call, so callers never share one; retval is cleared beside it.
    exception = new CefV8Exception(m_evalException);
    return false;
}

void DocumentContext::Invalidate() {
    m_valid = false;
    m_browser = nullptr;
    m_frame = nullptr;
}

}  // namespace cef_engine
