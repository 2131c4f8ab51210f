#pragma once
// The one seam between the engine layer's public functions and the engine that does the work.
// The built-in headless engine is the default backend; another backend (for instance one
// that drives a real Chromium over its DevTools pipe) implements this interface and is
// installed with cef_engine::SetBackend before CefExecuteProcess. Station code only sees the
// Cef* functions and interfaces.

#include <functional>
#include <memory>

#include "cef/CefApp.h"
#include "cef/CefCookie.h"
#include "cef/CefResourceHandler.h"
#include "cef/CefTask.h"

namespace cef_engine {

class Backend {
public:
    virtual ~Backend() = default;

    virtual int ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) = 0;
    virtual bool Initialize(const CefMainArgs& args, const CefSettings& settings,
                            CefRefPtr<CefApp> application) = 0;
    virtual void RunMessageLoop() = 0;
    virtual void QuitMessageLoop() = 0;
    virtual void DoMessageLoopWork() = 0;
    virtual void Shutdown() = 0;
    virtual bool Initialized() = 0;
    virtual CefSettings ActiveSettings() = 0;
    virtual void SetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory) = 0;

    virtual bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs) = 0;
    virtual bool CurrentlyOn(CefThreadId threadId) = 0;

    // sync: made now on the UI thread and returned; otherwise posted to the UI thread (null).
    virtual CefRefPtr<CefBrowser> CreateBrowser(const CefWindowInfo& windowInfo,
                                                CefRefPtr<CefClient> client, const CefString& url,
                                                const CefBrowserSettings& settings,
                                                CefRefPtr<CefDictionaryValue> extraInfo,
                                                bool sync) = 0;

    virtual bool RegisterSchemeHandlerFactory(const CefString& scheme, const CefString& domain,
                                              CefRefPtr<CefSchemeHandlerFactory> factory) = 0;
    virtual bool ClearSchemeHandlerFactories() = 0;
    virtual CefRefPtr<CefCookieManager> CookieManager() = 0;
    virtual CefRefPtr<CefRequestContext> GlobalRequestContext() = 0;
};

// The active backend (the headless engine unless another was installed).
Backend& ActiveBackend();
// Installs another backend; only while no engine context exists. It gets the renderer's app
// factory set before (SetRendererAppFactory).
void SetBackend(std::unique_ptr<Backend> backend);
// Sets the renderer's app factory (CefSetRendererAppFactory) of the active backend and of every
// backend installed after it.
void SetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory);

// Asked by CefInitialize, while the active backend is not initialised, for the backend to run
// (for instance a real browser when one is installed); a null answer keeps the active one.
using BackendChooser = std::function<std::unique_ptr<Backend>(const CefSettings& settings)>;
void SetBackendChooser(BackendChooser chooser);

}  // namespace cef_engine
