#pragma once
// Browsers, their hosts and frames, process messages, window information and settings.
// CefBrowser, CefBrowserHost and CefFrame are implemented by the engine.

#include <cstdint>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefCookie.h"
#include "cef/CefString.h"
#include "cef/CefValues.h"
#include "win32/Types.h"

class CefClient;
class CefBrowser;
class CefBrowserHost;
class CefV8Context;

using CefWindowHandle = HWND;

enum cef_process_id_t { PID_BROWSER = 0, PID_RENDERER = 1 };
using CefProcessId = cef_process_id_t;

enum cef_runtime_style_t {
    CEF_RUNTIME_STYLE_DEFAULT = 0,
    CEF_RUNTIME_STYLE_CHROME = 1,
    CEF_RUNTIME_STYLE_ALLOY = 2,
};

struct CefRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    CefRect() = default;
    CefRect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
};

struct CefWindowInfo {
    CefString window_name;
    CefRect bounds;
    CefWindowHandle parent_window = nullptr;
    bool windowless_rendering_enabled = false;
    bool hidden = false;
    cef_runtime_style_t runtime_style = CEF_RUNTIME_STYLE_DEFAULT;

    void SetAsChild(CefWindowHandle parent, const CefRect& windowBounds) {
        parent_window = parent;
        bounds = windowBounds;
    }
    void SetAsPopup(CefWindowHandle parent, const CefString& windowName) {
        parent_window = parent;
        window_name = windowName;
    }
};

enum cef_state_t { STATE_DEFAULT = 0, STATE_ENABLED, STATE_DISABLED };

struct CefBrowserSettings {
    int windowless_frame_rate = 30;
    CefString default_encoding;
    cef_state_t javascript = STATE_DEFAULT;
    cef_state_t javascript_access_clipboard = STATE_DEFAULT;
    cef_state_t local_storage = STATE_DEFAULT;
    cef_state_t webgl = STATE_DEFAULT;
    uint32_t background_color = 0;
};

class CefProcessMessage : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefProcessMessage> Create(const CefString& name);
    bool IsValid() { return true; }
    bool IsReadOnly() { return false; }
    // A deep copy (the argument list copied too).
    CefRefPtr<CefProcessMessage> Copy();
    CefString GetName() { return m_name; }
    CefRefPtr<CefListValue> GetArgumentList() { return m_arguments; }

private:
    std::string m_name;
    CefRefPtr<CefListValue> m_arguments = CefListValue::Create();
    IMPLEMENT_REFCOUNTING(CefProcessMessage);
};

class CefFrame : public virtual CefBaseRefCounted {
public:
    virtual bool IsValid() = 0;
    virtual void LoadURL(const CefString& url) = 0;
    // Runs script text in the frame's document (the headless engine records it per frame;
    // the test surface reads the record).
    virtual void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl,
                                   int startLine) = 0;
    virtual bool IsMain() = 0;
    virtual bool IsFocused() = 0;
    virtual CefString GetName() = 0;
    virtual CefString GetIdentifier() = 0;
    virtual CefRefPtr<CefFrame> GetParent() = 0;
    virtual CefString GetURL() = 0;
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    // The frame's script context; renderer thread only, null elsewhere or before a document.
    virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
    // From the browser side to PID_RENDERER, from the renderer side to PID_BROWSER.
    virtual void SendProcessMessage(CefProcessId targetProcess,
                                    CefRefPtr<CefProcessMessage> message) = 0;
};

class CefBrowser : public virtual CefBaseRefCounted {
public:
    virtual bool IsValid() = 0;
    // The host exists only on the browser side; null in the renderer.
    virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
    virtual bool CanGoBack() = 0;
    virtual void GoBack() = 0;
    virtual bool CanGoForward() = 0;
    virtual void GoForward() = 0;
    virtual bool IsLoading() = 0;
    virtual void Reload() = 0;
    virtual void StopLoad() = 0;
    virtual int GetIdentifier() = 0;
    virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
    virtual bool IsPopup() = 0;
    virtual bool HasDocument() = 0;
    virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
    virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
    virtual CefRefPtr<CefFrame> GetFrameByIdentifier(const CefString& identifier) = 0;
    virtual CefRefPtr<CefFrame> GetFrameByName(const CefString& name) = 0;
    virtual size_t GetFrameCount() = 0;
    virtual void GetFrameIdentifiers(std::vector<CefString>& identifiers) = 0;
    virtual void GetFrameNames(std::vector<CefString>& names) = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted {
public:
    // Creates a browser on the UI thread after returning (any thread may call).
    static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                              const CefString& url, const CefBrowserSettings& settings,
                              CefRefPtr<CefDictionaryValue> extraInfo,
                              CefRefPtr<CefRequestContext> requestContext);
    // UI thread only; null elsewhere or when the engine is not initialised.
    static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& windowInfo,
                                                   CefRefPtr<CefClient> client,
                                                   const CefString& url,
                                                   const CefBrowserSettings& settings,
                                                   CefRefPtr<CefDictionaryValue> extraInfo,
                                                   CefRefPtr<CefRequestContext> requestContext);

    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    // Without force the client's DoClose is asked first; a true answer keeps the browser.
    virtual void CloseBrowser(bool forceClose) = 0;
    virtual bool TryCloseBrowser() = 0;
    virtual bool IsReadyToBeClosed() = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual CefWindowHandle GetWindowHandle() = 0;
    virtual CefWindowHandle GetOpenerWindowHandle() = 0;
    virtual CefRefPtr<CefClient> GetClient() = 0;
    virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
    virtual double GetZoomLevel() = 0;
    virtual void SetZoomLevel(double zoomLevel) = 0;
    virtual void WasResized() = 0;
    virtual void WasHidden(bool hidden) = 0;
    virtual void NotifyMoveOrResizeStarted() = 0;
};
