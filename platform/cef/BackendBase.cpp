/*
 * Keeps the state of one running engine context and decides when browsers may be made. A start
 * runs BeginContext and then StartContext; an end runs BeginShutdown and then StopContext. The
 * atomic flag m_initialized opens and closes the gate for browser creation, while the settings,
 * application, cookies and request context are read and replaced under their own lock.
 */
#include "cef/BackendBase.h"

#include "Anvelle/Logger.h"

namespace cef_engine {

CefSettings BackendBase::ActiveSettings() {
    std::lock_guard<std::mutex> lock(m_contextMutex);
    return m_settings;
}

CefRefPtr<CefCookieManager> BackendBase::CookieManager() {
    std::lock_guard<std::mutex> lock(m_contextMutex);
    return m_cookies;
}

CefRefPtr<CefRequestContext> BackendBase::GlobalRequestContext() {
    std::lock_guard<std::mutex> lock(m_contextMutex);
    return m_requestContext;
}

CefRefPtr<CefBrowser> BackendBase::CreateBrowser(const CefWindowInfo& windowInfo,
                                                 CefRefPtr<CefClient> client, const CefString& url,
                                                 const CefBrowserSettings&,
                                                 CefRefPtr<CefDictionaryValue> extraInfo,
                                                 bool sync) {
    if (!m_initialized) {
        QX_LOG("ERROR: a browser cannot be created before CefInitialize.");
        return nullptr;
    }
    if (sync) {
        if (!OnUiThread()) {
            QX_LOG("ERROR: CreateBrowserSync must run on the UI thread.");
            return nullptr;
        }
        return CreateBrowserOnUi(windowInfo, client, url, extraInfo);
    }
    // The task runs after this call has returned, so it holds its own copies of the address and
    // window info instead of the caller's references.
    const std::string target = url;
    Post(TID_UI, [this, windowInfo, client, target, extraInfo] {
        CreateBrowserOnUi(windowInfo, client, target, extraInfo);
    });
    // Null here means the creation was posted, not that it failed; the other null returns are
    // logged errors.
    return nullptr;
}

bool BackendBase::BeginContext(const CefSettings& settings, CefRefPtr<CefApp> application,
                               CefRefPtr<CefCookieManager> cookies,
                               CefRefPtr<CefRequestContext> requestContext) {
    if (m_initialized) {
        QX_LOG("ERROR: the engine is already initialised.");
        return false;
    }
    m_threads.BindUi();
    std::lock_guard<std::mutex> lock(m_contextMutex);
    m_settings = settings;
    m_app = application;
    m_cookies = cookies;
    m_requestContext = requestContext;
    return true;
}

void BackendBase::StartContext(CefRefPtr<CefApp> application) {
    m_threads.Start(application);
    // Set after the threads run and before the handler is called, so OnContextInitialized can
    // already create browsers, even synchronously, since BeginContext bound this thread as the UI
    // thread.
    m_initialized = true;
    if (application)
        if (auto handler = application->GetBrowserProcessHandler()) handler->OnContextInitialized();
}

bool BackendBase::BeginShutdown() {
    // The exchange lets just one of several calls go on to shut down; a repeated call finds false
    // and leaves.
    if (!m_initialized.exchange(false)) return false;
    if (!OnUiThread()) QX_LOG("WARNING: CefShutdown called off the UI thread.");
    return true;
}

void BackendBase::StopContext() {
    // The threads end first because tasks that still run during the stop may need the scheme
    // factories and the application.
    m_threads.Stop();
    auto factories = m_schemes.TakeAll();  // released after the lock below, with the app
    CefRefPtr<CefApp> app;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        app = std::move(m_app);
        m_cookies = nullptr;
        m_requestContext = nullptr;
        m_settings = CefSettings();
    }
}

}  // namespace cef_engine
