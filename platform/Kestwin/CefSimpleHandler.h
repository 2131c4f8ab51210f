#pragma once
// The client-handler base of the station's browsers. Serves the display, drag, frame,
// keyboard, life-span, load, request and resource-request handlers; keeps the browsers made
// with it (oldest first); observes the preferred proxy index; hands each page-function call that a renderer sends to the browser
// process to the page-call callback; quits the engine's message loop once the last browser of
// every handler has closed.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Anvelle/Subject.h"
#include "cef/CefApp.h"
#include "cef/CefClient.h"

class CefSimpleHandler : public CefClient,
                         public CefDisplayHandler,
                         public CefDragHandler,
                         public CefLifeSpanHandler,
                         public CefLoadHandler,
                         public CefRequestHandler,
                         public CefResourceRequestHandler,
                         public CefFrameHandler,
                         public CefKeyboardHandler,
                         public Observer {
public:
    // Receives the function's name and its arguments; both are heap objects whose ownership
    // passes to the callback. Called on the UI thread.
    using PageCallCallback =
        std::function<void(const std::string* name, const std::vector<std::string>* args)>;

    explicit CefSimpleHandler(PageCallCallback pageCallCallback);
    // The same with the URL of the frame that made the call (empty when unknown), for a
    // receiver that checks where calls come from. Once set it replaces the callback above.
    using FramePageCallCallback =
        std::function<void(const std::string& frameUrl, const std::string* name,
                           const std::vector<std::string>* args)>;
    void SetFramePageCallCallback(FramePageCallCallback callback) {
        m_framePageCallCallback = std::move(callback);
    }
    ~CefSimpleHandler() override;

    // CefClient
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
    CefRefPtr<CefFrameHandler> GetFrameHandler() override { return this; }
    CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;

    // CefRequestHandler
    CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
        CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
        bool isNavigation, bool isDownload, const CefString& requestInitiator,
        bool& disableDefaultHandling) override {
        return this;
    }
    // Proxy challenges: no proxy credentials are configured, so the challenge is refused
    // (logged). Other challenges: false.
    bool GetAuthCredentials(CefRefPtr<CefBrowser> browser, const CefString& originUrl, bool isProxy,
                            const CefString& host, int port, const CefString& realm,
                            const CefString& scheme, CefRefPtr<CefAuthCallback> callback) override;
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status,
                                   int errorCode, const CefString& errorString) override;

    // CefResourceRequestHandler
    bool OnResourceResponse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefRequest> request,
                            CefRefPtr<CefResponse> response) override {
        return false;
    }

    // CefDisplayHandler: logs the page's console messages, bounded as every page-caused line
    // (Anvelle/PageLog.h). The engine hands over the station's own documents' messages only.
    bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, cef_log_severity_t level,
                          const CefString& message, const CefString& source, int line) override;

    // CefLifeSpanHandler
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    bool DoClose(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

    // CefKeyboardHandler
    bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                       CefEventHandle osEvent, bool* isKeyboardShortcut) override {
        return false;
    }

    // Closes every browser of this handler (on the UI thread; posts itself there otherwise).
    void CloseAllBrowsers(bool forceClose);
    // True once CloseAllBrowsers ran and every browser of the handler has closed.
    bool IsClosing();
    bool IsClosed();
    // Opens the URLs listed in [EngineeringOnly] OpenUrlsInPopupWindows (";"-separated) of the
    // main INI as popup browsers of this handler under window. Returns how many were opened.
    int OpenUrlsInPopupWindowsIfIniOptionSet(CefWindowHandle window,
                                             const CefBrowserSettings& settings);

    // Observer of the preferred proxy index: keeps the proxy-enabled flag.
    void Update(Subject* subject) override;
    // True while the preferred proxy index names a listed proxy server.
    bool IsProxyEnabled();

    // The browsers of this handler, oldest first.
    std::vector<CefRefPtr<CefBrowser>> GetBrowserList();
    size_t GetBrowserCount();

protected:
    PageCallCallback m_pageCallCallback;
    FramePageCallCallback m_framePageCallCallback;
    std::mutex m_browserMutex;  // guards m_browserList (UI thread writes, any thread reads)
    std::vector<CefRefPtr<CefBrowser>> m_browserList;
    bool m_closing = false;
    std::atomic<bool> m_proxyEnabled{false};

    IMPLEMENT_REFCOUNTING(CefSimpleHandler);
};

// The browser whose main frame takes page JavaScript and page events; null clears it.
void SetGlobalPrimaryBrowser(CefRefPtr<CefBrowser> browser);
CefRefPtr<CefBrowser> GetGlobalPrimaryBrowser();
