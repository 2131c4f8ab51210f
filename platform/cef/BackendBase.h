#pragma once
// What every engine back-end keeps alike: the engine threads, the scheme-handler
// registrations, and the running context's settings, application, cookies and request
// context, with the engine-layer calls that need nothing else. A back-end adds how it starts
// and stops its engine and how it makes a browser. Lifetime of the context: between a
// successful Initialize (BeginContext .. StartContext) and Shutdown (StopContext).

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "cef/EngineBackend.h"
#include "cef/EngineThreadSet.h"
#include "cef/SchemeHandlerRegistry.h"

namespace cef_engine {

class BackendBase : public Backend {
public:
    explicit BackendBase(EngineThreadSet::BlockingFile blockingFile) : m_threads(blockingFile) {}

    void RunMessageLoop() override { m_threads.RunMessageLoop(); }
    void QuitMessageLoop() override { m_threads.QuitMessageLoop(); }
    void DoMessageLoopWork() override { m_threads.DoMessageLoopWork(); }
    bool Initialized() override { return m_initialized; }
    CefSettings ActiveSettings() override;
    void SetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory) override {
        m_threads.SetRendererAppFactory(std::move(factory));
    }
    bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs) override {
        return m_threads.PostTask(threadId, task, delayMs, m_initialized);
    }
    bool CurrentlyOn(CefThreadId threadId) override { return m_threads.CurrentlyOn(threadId); }
    // Refused before Initialize; sync: made now, on the UI thread only; otherwise posted to it.
    CefRefPtr<CefBrowser> CreateBrowser(const CefWindowInfo& windowInfo,
                                        CefRefPtr<CefClient> client, const CefString& url,
                                        const CefBrowserSettings& settings,
                                        CefRefPtr<CefDictionaryValue> extraInfo,
                                        bool sync) override;
    bool RegisterSchemeHandlerFactory(const CefString& scheme, const CefString& domain,
                                      CefRefPtr<CefSchemeHandlerFactory> factory) override {
        return m_schemes.Register(scheme.ToString(), domain.ToString(), factory);
    }
    bool ClearSchemeHandlerFactories() override {
        m_schemes.TakeAll();
        return true;
    }
    CefRefPtr<CefCookieManager> CookieManager() override;
    CefRefPtr<CefRequestContext> GlobalRequestContext() override;

    // Internal use (any thread unless noted).
    bool Post(CefThreadId threadId, Closure task,
              std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        return m_threads.Post(threadId, std::move(task), delay);
    }
    EngineThreadSet& Threads() { return m_threads; }
    bool OnUiThread() const { return m_threads.OnUiThread(); }
    CefRefPtr<CefRenderProcessHandler> RendererHandler() {  // renderer thread
        return m_threads.RendererHandler();
    }
    SchemeHandlerRegistry& Schemes() { return m_schemes; }
    CefRefPtr<CefSchemeHandlerFactory> FindFactory(const std::string& scheme,
                                                   const std::string& host) {
        return m_schemes.Find(scheme, host);
    }

protected:
    // Makes a browser on the UI thread (CreateBrowser's checks have passed).
    virtual CefRefPtr<CefBrowser> CreateBrowserOnUi(const CefWindowInfo& windowInfo,
                                                    CefRefPtr<CefClient> client,
                                                    const std::string& url,
                                                    CefRefPtr<CefDictionaryValue> extraInfo) = 0;

    // Initialize's first step: false (logged) when a context runs already; otherwise the
    // calling thread becomes the UI thread and the context's settings, application, cookies
    // and request context (over those cookies) are kept.
    bool BeginContext(const CefSettings& settings, CefRefPtr<CefApp> application,
                      CefRefPtr<CefCookieManager> cookies,
                      CefRefPtr<CefRequestContext> requestContext);
    // Initialize's last step: the threads start, the engine counts as initialised and the
    // application's browser-process handler hears that the context is ready.
    void StartContext(CefRefPtr<CefApp> application);
    // Shutdown's first step: false when no context runs. From here on the engine counts as
    // stopped (no posts to its worker threads from outside, no new browsers).
    bool BeginShutdown();
    // Shutdown's step after the browsers closed: the threads end (what is due runs first), and
    // the registrations, application, cookies and settings of the context are let go.
    void StopContext();

    std::atomic<bool> m_initialized{false};
    EngineThreadSet m_threads;
    SchemeHandlerRegistry m_schemes;

private:
    std::mutex m_contextMutex;  // guards the four below
    CefSettings m_settings;
    CefRefPtr<CefApp> m_app;
    CefRefPtr<CefCookieManager> m_cookies;
    CefRefPtr<CefRequestContext> m_requestContext;
};

}  // namespace cef_engine
