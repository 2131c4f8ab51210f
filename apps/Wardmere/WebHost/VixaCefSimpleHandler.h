#pragma once
// The browser client of the station's three browsers: kind 0 the main browser, 1 the
// identity-provider login browser, 2 its header browser. Sets the station's policies for
// popups, navigation (mailto links go to the desktop's mail program), downloads (page
// snapshots are saved to the media folder without a dialog), HTTP authentication (the
// "Sign In" dialog on the UI thread), client certificates, keys, context menus and drags.
// Page-function calls leave through the callback given at construction (Kestwin base).
//
// Threads: life-span, navigation, key, menu, drag and download callbacks on the UI thread;
// GetAuthCredentials on the IO thread, which never waits for the dialog. m_browser is
// written on the UI thread only. Lifetime: reference counted; the application and each of
// its browsers hold it.

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Kestwin/CefSimpleHandler.h"
#include "apps/Wardmere/WebHost/BrowserLoadPolicy.h"

class StationServices;

class VixaCefSimpleHandler : public CefSimpleHandler,
                             public CefDownloadHandler,
                             public CefContextMenuHandler {
public:
    enum Kind : int { kMainBrowser = 0, kIdpBrowser = 1, kIdpHeaderBrowser = 2 };

    // services: the application's (the media engine, the healthcare applications, the header
    // browser, the renderer's end).
    VixaCefSimpleHandler(int kind, StationServices& services, PageCallCallback pageCallCallback);
    ~VixaCefSimpleHandler() override;

    int GetKind() const { return m_kind; }
    // The station's route for page calls: each goes to the main frame (g_mainFrameHwnd) as
    // payload tokens, with this handler's kind and the calling frame's URL, so the policy
    // (PageCallPolicy.h) can drop calls from frames and browsers that may not make them.
    void RoutePageCallsToMainFrame();
    // The owner sets the browser right after creating it.
    void SetBrowser(CefRefPtr<CefBrowser> browser);
    CefRefPtr<CefBrowser> GetBrowser();
    // The main frame of the handler's own browser; null without one.
    CefRefPtr<CefFrame> GetMainFrame();
    // The window of the handler's browser; null without one.
    CefWindowHandle GetBrowserWindowHandle();
    // Closes every browser of the handler but the oldest; from any thread.
    void CloseSecondaryBrowsers(bool forceClose);
    bool UsesNewEnvironmentConfig() const { return m_useNewEnvironmentConfig; }

    // Hands the URL to the registered healthcare application with the same domain (not the
    // one on show): the page opens it there. Every URL seen while applications are registered
    // is remembered for the framing check of its load.
    virtual bool OpenUrlInVuradicareApplication(const std::string& url);
    const FrameLoadTracker& GetFrameLoads() const { return m_frameLoads; }

    // True for the browser-plug-in installer download pattern (vendor domain: pluginDomain).
    static bool IsPluginInstallerUrl(const std::string& url,
                                     const std::string& pluginDomain = kPluginVendorDomain);
    static constexpr const char* kPluginVendorDomain = "adobe.com";

    // CefClient
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }

    // CefLifeSpanHandler. A popup becomes a secondary browser of this handler, at most
    // kMaxOpenPopups at a time: a page that opens window after window is refused (logged).
    static constexpr size_t kMaxOpenPopups = 8;
    bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int popupId,
                       const CefString& targetUrl, const CefString& targetFrameName,
                       cef_window_open_disposition_t targetDisposition, bool userGesture,
                       const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                       CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                       CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
    // CefLoadHandler: the main browser's first finished page is logged once (start-up's end
    // as a person sees it).
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   int httpStatusCode) override;
    // The resource and load policies (VixaCefSimpleHandlerLoad.cpp): the imaging rewrite,
    // framing refusals, the scripts run in frames, the product information and window title
    // events, and load errors.
    void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     TransitionType transitionType) override;
    void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                              bool canGoForward) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;
    ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefRequest> request,
                                     CefRefPtr<CefCallback> callback) override;
    bool OnResourceResponse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefRequest> request,
                            CefRefPtr<CefResponse> response) override;
    void OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, CefRefPtr<CefResponse> response,
                                URLRequestStatus status, int64_t receivedContentLength) override;

    // The engine's report that a renderer ended: the crash handling waits for it before it
    // acts on a renderer's pre-dump request.
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status,
                                   int errorCode, const CefString& errorString) override;

    // CefRequestHandler
    bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect) override;
    bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          const CefString& targetUrl,
                          cef_window_open_disposition_t targetDisposition,
                          bool userGesture) override;
    bool GetAuthCredentials(CefRefPtr<CefBrowser> browser, const CefString& originUrl, bool isProxy,
                            const CefString& host, int port, const CefString& realm,
                            const CefString& scheme, CefRefPtr<CefAuthCallback> callback) override;
    bool OnCertificateError(CefRefPtr<CefBrowser> browser, cef_errorcode_t certError,
                            const CefString& requestUrl, CefRefPtr<CefSSLInfo> sslInfo,
                            CefRefPtr<CefCallback> callback) override;
    bool OnSelectClientCertificate(CefRefPtr<CefBrowser> browser, bool isProxy,
                                   const CefString& host, int port,
                                   const X509CertificateList& certificates,
                                   CefRefPtr<CefSelectClientCertificateCallback> callback) override;

    // CefDragHandler
    bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                     cef_drag_operations_mask_t mask) override;
    // CefKeyboardHandler
    bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                    CefEventHandle osEvent) override;
    // CefContextMenuHandler
    void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefContextMenuParams> params,
                             CefRefPtr<CefMenuModel> model) override;
    // CefDownloadHandler
    bool CanDownload(CefRefPtr<CefBrowser> browser, const CefString& url,
                     const CefString& requestMethod) override;
    bool OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                          const CefString& suggestedName,
                          CefRefPtr<CefBeforeDownloadCallback> callback) override;
    void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                           CefRefPtr<CefDownloadItemCallback> callback) override;

    // Shows the credentials dialog on the UI thread and continues or cancels the callback
    // there. Replaceable for tests that answer without a dialog.
    using CredentialsPrompt =
        std::function<void(const std::string& host, CefRefPtr<CefAuthCallback> callback)>;
    static void SetCredentialsPromptForTests(CredentialsPrompt prompt);
    static void PromptForCredentials(const std::string& host, CefRefPtr<CefAuthCallback> callback);

protected:
    // A failed load that is no application's: true when a subclass took it (the identity-
    // provider browser tells its manager); otherwise the browser goes back. UI thread.
    virtual bool ReportLoadFailure(CefRefPtr<CefBrowser> browser, const std::string& failedUrl,
                                   int errorCode);

private:
    const int m_kind;
    StationServices& m_services;
    bool m_useNewEnvironmentConfig = true;
    FrameLoadTracker m_frameLoads;             // UI and IO threads (its own lock)
    CefRefPtr<CefBrowser> m_browser;           // UI thread
    bool m_firstLoadLogged = false;            // UI thread
};
