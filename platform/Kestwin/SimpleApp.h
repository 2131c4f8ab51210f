#pragma once
// The application objects the engine gets in each process type.
//   SimpleApp          - plain object (sub-processes other than renderer and zygote); also
//                        keeps the process's scheme-factory registrations.
//   SimpleAppBrowser   - browser process: browser-process handler.
//   SimpleAppRenderer  - renderer: render-process handler with three hooks and the bridge
//                        callback that receives the window object of each new script context.

#include <functional>
#include <string>

#include "cef/CefApp.h"

class SimpleApp : public CefApp {
public:
    using BridgeCallback = std::function<void(CefRefPtr<CefV8Value> window)>;

    SimpleApp() = default;

    // Registers a scheme handler factory with the engine for scheme + domain and remembers it
    // for UnRegister. The result says whether the engine took it.
    static bool RegisterSchemeResourceHandlerFactory(const std::string& scheme,
                                                     const std::string& domain,
                                                     CefRefPtr<CefSchemeHandlerFactory> factory);
    // False when no factory is registered for the pair.
    static bool UnRegisterSchemeResourceHandlerFactory(const std::string& scheme,
                                                       const std::string& domain);

    // Called with the window object of every new script context (renderer side).
    virtual void SetBrowserBridgeCallback(BridgeCallback callback) {
        m_bridgeCallback = std::move(callback);
    }

protected:
    BridgeCallback m_bridgeCallback;

    IMPLEMENT_REFCOUNTING(SimpleApp);
};

class SimpleAppBrowser : public SimpleApp, public CefBrowserProcessHandler {
public:
    // multiThreadedMessageLoop: the engine's loop on a thread of its own; the built-in engine
    // runs its loop on the UI thread only and refuses true (logged in OnContextInitialized).
    explicit SimpleAppBrowser(bool multiThreadedMessageLoop);

    void OnBeforeCommandLineProcessing(const CefString& processType,
                                       CefRefPtr<CefCommandLine> commandLine) override;
    CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
    void OnContextInitialized() override;
    void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) override;

private:
    bool m_multiThreadedMessageLoop;
};

class SimpleAppRenderer : public SimpleApp, public CefRenderProcessHandler {
public:
    using MessageHook =
        std::function<void(CefRefPtr<CefBrowser>, cef_process_id_t, CefRefPtr<CefProcessMessage>)>;
    using BrowserCreatedHook = std::function<void(CefRefPtr<CefDictionaryValue>)>;
    // Called with true when the browser process announces a deliberate crash of this renderer
    // (EventHandler::ForceRendererCrash), before the crash.
    using BoolHook = std::function<void(bool)>;

    SimpleAppRenderer(MessageHook onMessage, BrowserCreatedHook onBrowserCreated,
                      BoolHook onCrashNotice);

    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    void OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                          CefRefPtr<CefDictionaryValue> extraInfo) override;
    void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override;
    void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context) override;
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;

private:
    MessageHook m_onMessage;
    BrowserCreatedHook m_onBrowserCreated;
    BoolHook m_onCrashNotice;
};
