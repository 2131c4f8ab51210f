#pragma once
// The script context of one document of a frame, as both engines keep it (renderer thread):
// valid until its document goes (Invalidate lets the browser and frame go), entered and left
// on the renderer thread's context stack. Script text is not run through it: Eval is refused
// with the engine's reason.

#include <atomic>
#include <string>

#include "cef/CefBrowser.h"
#include "cef/CefV8.h"

namespace cef_engine {

class DocumentContext : public CefV8Context {
public:
    // evalRefusal: the log line's reason; evalException: the exception Eval answers with.
    DocumentContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                    std::string evalRefusal, std::string evalException);

    bool IsValid() override { return m_valid; }
    CefRefPtr<CefBrowser> GetBrowser() override { return m_browser; }
    CefRefPtr<CefFrame> GetFrame() override { return m_frame; }
    CefRefPtr<CefV8Value> GetGlobal() override { return m_global; }
    bool Enter() override;
    bool Exit() override;
    bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
    bool Eval(const CefString& code, const CefString& scriptUrl, int startLine,
              CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) override;
    void Invalidate();

private:
    std::atomic<bool> m_valid{true};
    CefRefPtr<CefBrowser> m_browser;  // released by Invalidate
    CefRefPtr<CefFrame> m_frame;      // released by Invalidate
    CefRefPtr<CefV8Value> m_global;
    const std::string m_evalRefusal;
    const std::string m_evalException;
    IMPLEMENT_REFCOUNTING(DocumentContext);
};

}  // namespace cef_engine
