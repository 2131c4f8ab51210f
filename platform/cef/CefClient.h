/*
 * Defines the callback side of a browser: the engine asks a CefClient for a handler of each kind,
 * then calls that handler's methods as events occur. Small engine objects such as menu models,
 * download items and drag data travel as arguments. Some decisions can be put off: the method
 * receives a callback object, says through its return value that it will answer, and continues or
 * cancels later. The boolean results do not share one meaning: true cancels in OnBeforePopup,
 * keeps the browser open in DoClose and permits in CanDownload, so each override has to be checked
 * on its own.
 */
#pragma once
// The client of a browser and the handler interfaces it hands out. Every callback has the
// engine's default body; a client implements only what it needs.
// Threads: load, life-span, display, drag, keyboard, context-menu, download, frame and most
// request callbacks run on the UI thread; GetAuthCredentials and the resource-request
// handler on the IO thread.

#include <cstdint>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefBrowser.h"
#include "cef/CefRequest.h"
#include "cef/CefResourceHandler.h"
#include "cef/CefString.h"
#include "cef/CefValues.h"

// ---- Shared enums and records ---------------------------------------------------------------
enum cef_return_value_t { RV_CANCEL = 0, RV_CONTINUE, RV_CONTINUE_ASYNC };

// Tells OnBeforePopup and OnOpenURLFromTab where the engine would have opened the target, so a
// handler can treat a background tab differently from a popup.
enum cef_window_open_disposition_t {
    CEF_WOD_UNKNOWN = 0,
    CEF_WOD_CURRENT_TAB,
    CEF_WOD_SINGLETON_TAB,
    CEF_WOD_NEW_FOREGROUND_TAB,
    CEF_WOD_NEW_BACKGROUND_TAB,
    CEF_WOD_NEW_POPUP,
    CEF_WOD_NEW_WINDOW,
};

enum cef_termination_status_t {
    TS_ABNORMAL_TERMINATION = 0,
    TS_PROCESS_WAS_KILLED,
    TS_PROCESS_CRASHED,
    TS_PROCESS_OOM,
};

// DEBUG shares the value 1 with VERBOSE, so INFO continues at 2 and FATAL ends at 5. A switch
// cannot list both DEBUG and VERBOSE as cases, because the labels would be duplicates.
enum cef_log_severity_t {
    LOGSEVERITY_DEFAULT = 0,
    LOGSEVERITY_VERBOSE = 1,
    LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
    LOGSEVERITY_INFO,
    LOGSEVERITY_WARNING,
    LOGSEVERITY_ERROR,
    LOGSEVERITY_FATAL,
    LOGSEVERITY_DISABLE = 99,
};

// The final outcome of a request, as handed to OnResourceLoadComplete.
enum cef_urlrequest_status_t { UR_UNKNOWN = 0, UR_SUCCESS, UR_IO_PENDING, UR_CANCELED, UR_FAILED };

enum cef_key_event_type_t {
    KEYEVENT_RAWKEYDOWN = 0,
    KEYEVENT_KEYDOWN,
    KEYEVENT_KEYUP,
    KEYEVENT_CHAR
};

// Bit flags that combine with OR: copy and move together give 1 + 16 = 17, so test a single
// operation with a bitwise AND and not with equality. EVERY sets all 32 bits, which is why the
// underlying type is fixed as unsigned.
enum cef_drag_operations_mask_t : unsigned {
    DRAG_OPERATION_NONE = 0,
    DRAG_OPERATION_COPY = 1,
    DRAG_OPERATION_LINK = 2,
    DRAG_OPERATION_MOVE = 16,
    DRAG_OPERATION_EVERY = 0xFFFFFFFFu,
};

// One struct serves every key event type, so look at type before reading the rest. The character
// fields hold a single UTF-16 unit, while windows_key_code identifies the key and not the text it
// produces.
struct CefKeyEvent {
    cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
    uint32_t modifiers = 0;
    int windows_key_code = 0;
    int native_key_code = 0;
    bool is_system_key = false;
    char16_t character = 0;
    char16_t unmodified_character = 0;
    bool focus_on_editable_field = false;
};
using CefEventHandle = void*;

struct CefPopupFeatures {
    // Each Set field tells whether the value before it was given, which separates an explicit zero
    // from a missing one: x = 0 with xSet = 1 asks for position 0, while x = 0 with xSet = 0 asks
    // for nothing.
    int x = 0, xSet = 0, y = 0, ySet = 0, width = 0, widthSet = 0, height = 0, heightSet = 0;
    int isPopup = 0;
};

// ---- Auxiliary engine objects ---------------------------------------------------------------
class CefDragData : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefDragData> Create();
    // The kind of drag is derived from the stored strings, not kept as a flag. An empty URL or
    // path therefore counts as absent, and an object given both a link and a file answers true to
    // IsLink and IsFile alike.
    bool IsLink() { return !m_linkUrl.empty(); }
    bool IsFile() { return !m_fileName.empty(); }
    CefString GetLinkURL() { return m_linkUrl; }
    CefString GetFileName() { return m_fileName; }
    void SetLinkURL(const CefString& url) { m_linkUrl = url.ToString(); }
    // Holds one path, so a later call replaces the earlier one.
    void AddFile(const CefString& path, const CefString&) { m_fileName = path.ToString(); }

private:
    std::string m_linkUrl;
    std::string m_fileName;
    IMPLEMENT_REFCOUNTING(CefDragData);
};

// The commands of a context menu, in order (the headless engine shows no menu).
class CefMenuModel : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefMenuModel> Create();
    bool Clear() {
        m_items.clear();
        return true;
    }
    size_t GetCount() { return m_items.size(); }
    // Appends at the end without checking for an id already in use, so the same command id can
    // occur more than once.
    bool AddItem(int commandId, const CefString& label) {
        m_items.push_back({commandId, label.ToString()});
        return true;
    }
    // A separator is an ordinary entry with id -1 and an empty label, so it takes up an index and
    // is included in GetCount.
    bool AddSeparator() { return AddItem(-1, ""); }
    // False when the command is not in the menu.
    bool Remove(int commandId);
    // Works by position, which can single out one entry where several share an id, as separators
    // do.
    bool RemoveAt(size_t index);
    int GetIndexOf(int commandId);
    // The result -1 has two meanings. In a menu of one command and one separator, index 1 gives -1
    // for the separator and index 2 gives -1 for being out of range; compare the index with
    // GetCount to tell them apart.
    int GetCommandIdAt(size_t index) { return index < m_items.size() ? m_items[index].first : -1; }
    CefString GetLabel(int commandId);

private:
    // Pairs of command id and label; the position in the vector is the index the methods above
    // take.
    std::vector<std::pair<int, std::string>> m_items;
    IMPLEMENT_REFCOUNTING(CefMenuModel);
};

// Describes where the menu was opened. There are no setters, so the values stay as constructed for
// as long as the handlers pass the object around.
class CefContextMenuParams : public virtual CefBaseRefCounted {
public:
    // Every argument has a default, so this also serves as the default constructor; explicit keeps
    // a plain int from turning into one. The strings are taken by value and then moved into the
    // members, which spares a second copy.
    explicit CefContextMenuParams(int x = 0, int y = 0, std::string linkUrl = {},
                                  std::string pageUrl = {})
        : m_x(x), m_y(y), m_linkUrl(std::move(linkUrl)), m_pageUrl(std::move(pageUrl)) {}
    int GetXCoord() { return m_x; }
    int GetYCoord() { return m_y; }
    CefString GetLinkUrl() { return m_linkUrl; }
    CefString GetPageUrl() { return m_pageUrl; }

private:
    int m_x, m_y;
    std::string m_linkUrl, m_pageUrl;
    IMPLEMENT_REFCOUNTING(CefContextMenuParams);
};

// Goes with RunContextMenu: a handler that returns true there shows its own menu and reports the
// outcome here, with the chosen command id or with Cancel.
class CefRunContextMenuCallback : public virtual CefBaseRefCounted {
public:
    virtual void Continue(int commandId, int eventFlags) = 0;
    virtual void Cancel() = 0;
};

// The engine's view of one download. GetId ties the calls for the same download together, so use
// it as the key when tracking several at once. The byte counts are signed 64-bit values, so sizes
// above 2147483647 still fit.
class CefDownloadItem : public virtual CefBaseRefCounted {
public:
    virtual bool IsValid() = 0;
    virtual bool IsInProgress() = 0;
    virtual bool IsComplete() = 0;
    virtual bool IsCanceled() = 0;
    virtual int64_t GetReceivedBytes() = 0;
    virtual int64_t GetTotalBytes() = 0;
    virtual uint32_t GetId() = 0;
    virtual CefString GetURL() = 0;
    virtual CefString GetOriginalUrl() = 0;
    virtual CefString GetFullPath() = 0;
    virtual CefString GetSuggestedFileName() = 0;
    virtual CefString GetMimeType() = 0;
};

class CefBeforeDownloadCallback : public virtual CefBaseRefCounted {
public:
    // An empty path lets the engine choose; showDialog asks the user first.
    virtual void Continue(const CefString& downloadPath, bool showDialog) = 0;
};

// Controls a running download. It arrives with OnDownloadUpdated, so a user interface that wants a
// cancel or pause button has to keep the reference from there.
class CefDownloadItemCallback : public virtual CefBaseRefCounted {
public:
    virtual void Cancel() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

// The answer to GetAuthCredentials. Holding a reference allows the user to be asked first and the
// credentials to be supplied after that method has returned.
class CefAuthCallback : public virtual CefBaseRefCounted {
public:
    virtual void Continue(const CefString& username, const CefString& password) = 0;
    virtual void Cancel() = 0;
};

// This type and CefX509Certificate add no methods, so a handler can only hold them or pass them
// on. Both stay abstract until a derived class supplies the counting methods.
class CefSSLInfo : public virtual CefBaseRefCounted {};
class CefX509Certificate : public virtual CefBaseRefCounted {};
class CefSelectClientCertificateCallback : public virtual CefBaseRefCounted {
public:
    // Takes one of the certificates listed in the OnSelectClientCertificate call that delivered
    // this callback.
    virtual void Select(CefRefPtr<CefX509Certificate> cert) = 0;
};

// ---- Handlers -------------------------------------------------------------------------------
class CefLifeSpanHandler : public virtual CefBaseRefCounted {
public:
    // Return true to cancel the popup. client, settings and extraInfo may be replaced.
    virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                               int popupId, const CefString& targetUrl,
                               const CefString& targetFrameName,
                               cef_window_open_disposition_t targetDisposition, bool userGesture,
                               const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                               CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                               CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
        // The popup goes ahead by default. windowInfo is a non-const reference as well, so an
        // override can change bounds or parent in place and still return false.
        return false;
    }
    // The place to store a reference to the new browser. Whatever is stored here has to be dropped
    // in OnBeforeClose, or the count stays above 0 and the browser object is not deleted.
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}
    // Return true to keep the browser open (a forced close does not ask).
    virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }
    // The last life-span callback for this browser, so release any CefRefPtr to it, its host or
    // its frames here.
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
};

// Reports loading at two levels: OnLoadingStateChange speaks for the browser as a whole, the other
// callbacks for a single frame. A page with subframes can trigger the frame callbacks several
// times, so check frame->IsMain() before treating one as the page itself.
class CefLoadHandler : public virtual CefBaseRefCounted {
public:
    using ErrorCode = cef_errorcode_t;
    using TransitionType = cef_transition_type_t;
    virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                      bool canGoForward) {}
    virtual void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             TransitionType transitionType) {}
    virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           int httpStatusCode) {}
    virtual void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             ErrorCode errorCode, const CefString& errorText,
                             const CefString& failedUrl) {}
};

// Follows one request from before it is sent to its completion, and is obtained through
// CefRequestHandler::GetResourceRequestHandler. It runs on another thread than the load and
// display callbacks, so a class that implements both kinds has to guard the state they share.
class CefResourceRequestHandler : public virtual CefBaseRefCounted {
public:
    using ReturnValue = cef_return_value_t;
    using URLRequestStatus = cef_urlrequest_status_t;
    // RV_CONTINUE_ASYNC: the callback continues (or cancels) later.
    virtual ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefRefPtr<CefRequest> request,
                                             CefRefPtr<CefCallback> callback) {
        // The load proceeds at once and the callback is not needed. Only RV_CONTINUE_ASYNC makes
        // the request wait for it, so an override returning that value has to keep the reference
        // and use it, or the request stays pending.
        return RV_CONTINUE;
    }
    // A handler returned here answers the request instead of the scheme factories.
    virtual CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                             CefRefPtr<CefFrame> frame,
                                                             CefRefPtr<CefRequest> request) {
        return nullptr;
    }
    // newUrl is a non-const reference, so an override can send the redirect elsewhere by assigning
    // to it; the empty default keeps the target.
    virtual void OnResourceRedirect(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request, CefRefPtr<CefResponse> response,
                                    CefString& newUrl) {}
    // Return true to restart the request (the headless engine logs and goes on).
    virtual bool OnResourceResponse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request,
                                    CefRefPtr<CefResponse> response) {
        return false;
    }
    // Look at status before relying on the response, since failed and cancelled requests are
    // reported here too.
    virtual void OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefRefPtr<CefRequest> request,
                                        CefRefPtr<CefResponse> response, URLRequestStatus status,
                                        int64_t receivedContentLength) {}
    // allowOsExecution is an output. The default body leaves it as the engine passed it in, so an
    // override has to assign it to change the outcome.
    virtual void OnProtocolExecution(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefRequest> request, bool& allowOsExecution) {}
};

// Decides about navigations, credentials and certificates, and supplies the handler for individual
// requests. The methods do not all run on one thread: GetAuthCredentials is called on the IO
// thread, the navigation callbacks on the UI thread.
class CefRequestHandler : public virtual CefBaseRefCounted {
public:
    using TerminationStatus = cef_termination_status_t;
    using X509CertificateList = std::vector<CefRefPtr<CefX509Certificate>>;
    // Return true to cancel the navigation.
    virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect) {
        return false;
    }
    virtual bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  const CefString& targetUrl,
                                  cef_window_open_disposition_t targetDisposition,
                                  bool userGesture) {
        return false;
    }
    virtual CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
        CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
        bool isNavigation, bool isDownload, const CefString& requestInitiator,
        bool& disableDefaultHandling) {
        // Null means no per-request handler, and disableDefaultHandling keeps the value it came in
        // with.
        return nullptr;
    }
    // IO thread. Return true and continue the callback (now or later) to answer the challenge.
    virtual bool GetAuthCredentials(CefRefPtr<CefBrowser> browser, const CefString& originUrl,
                                    bool isProxy, const CefString& host, int port,
                                    const CefString& realm, const CefString& scheme,
                                    CefRefPtr<CefAuthCallback> callback) {
        // By default no credentials are supplied and the callback is dropped unused.
        return false;
    }
    // Return true and continue the callback to accept the certificate; false cancels.
    virtual bool OnCertificateError(CefRefPtr<CefBrowser> browser, cef_errorcode_t certError,
                                    const CefString& requestUrl, CefRefPtr<CefSSLInfo> sslInfo,
                                    CefRefPtr<CefCallback> callback) {
        return false;
    }
    virtual bool OnSelectClientCertificate(CefRefPtr<CefBrowser> browser, bool isProxy,
                                           const CefString& host, int port,
                                           const X509CertificateList& certificates,
                                           CefRefPtr<CefSelectClientCertificateCallback> callback) {
        // Leaves the choice of certificate to the engine. An override that returns true takes it
        // over and answers through callback->Select.
        return false;
    }
    // status tells a crash, a kill and an out-of-memory end apart, which helps to decide whether
    // reloading makes sense.
    virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status,
                                           int errorCode, const CefString& errorString) {}
    virtual void OnDocumentAvailableInMainFrame(CefRefPtr<CefBrowser> browser) {}
};

class CefDisplayHandler : public virtual CefBaseRefCounted {
public:
    // Reported per frame, so an address bar should follow only the main frame.
    virtual void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 const CefString& url) {}
    virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {}
    // text can be rewritten in place while returning false, which lets the engine show the changed
    // tooltip; true means the handler deals with the display itself.
    virtual bool OnTooltip(CefRefPtr<CefBrowser> browser, CefString& text) { return false; }
    virtual void OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value) {}
    // Return true to keep the message from the engine's own console output.
    virtual bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, cef_log_severity_t level,
                                  const CefString& message, const CefString& source, int line) {
        return false;
    }
};

class CefDragHandler : public virtual CefBaseRefCounted {
public:
    // Return true to refuse the drag.
    virtual bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                             cef_drag_operations_mask_t mask) {
        // Accepts the drag. An override that wants to refuse only files can test
        // dragData->IsFile() and return true for those.
        return false;
    }
};

// Offers a key at two points: OnPreKeyEvent before the page sees it, OnKeyEvent after the page has
// left it unhandled. Shortcuts that must win over the page belong in the first, fallbacks in the
// second.
class CefKeyboardHandler : public virtual CefBaseRefCounted {
public:
    // Return true when handled (the page does not get the event).
    virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                               CefEventHandle osEvent, bool* isKeyboardShortcut) {
        return false;
    }
    virtual bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                            CefEventHandle osEvent) {
        return false;
    }
};

// The callbacks follow the life of one menu: OnBeforeContextMenu edits the model, RunContextMenu
// may replace the display, OnContextMenuCommand receives the choice and OnContextMenuDismissed
// ends it. Clearing the model in the first step suppresses the menu.
class CefContextMenuHandler : public virtual CefBaseRefCounted {
public:
    virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefContextMenuParams> params,
                                     CefRefPtr<CefMenuModel> model) {}
    virtual bool RunContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefContextMenuParams> params,
                                CefRefPtr<CefMenuModel> model,
                                CefRefPtr<CefRunContextMenuCallback> callback) {
        return false;
    }
    virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefContextMenuParams> params, int commandId,
                                      int eventFlags) {
        return false;
    }
    virtual void OnContextMenuDismissed(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {}
};

// CanDownload is asked first, OnBeforeDownload then settles the target path, and OnDownloadUpdated
// reports progress.
class CefDownloadHandler : public virtual CefBaseRefCounted {
public:
    virtual bool CanDownload(CefRefPtr<CefBrowser> browser, const CefString& url,
                             const CefString& requestMethod) {
        // Unlike most boolean defaults here this one is true, so downloads are allowed unless an
        // override returns false.
        return true;
    }
    // Return true and continue the callback (now or later) to save the download.
    virtual bool OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefDownloadItem> downloadItem,
                                  const CefString& suggestedName,
                                  CefRefPtr<CefBeforeDownloadCallback> callback) {
        return false;
    }
    virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefDownloadItem> downloadItem,
                                   CefRefPtr<CefDownloadItemCallback> callback) {}
};

// Follows frames as they come and go. A frame kept by a handler can outlive its document, so check
// IsValid before using it later.
class CefFrameHandler : public virtual CefBaseRefCounted {
public:
    virtual void OnFrameCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {}
    virtual void OnFrameDestroyed(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {}
    virtual void OnFrameAttached(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 bool reattached) {}
    virtual void OnFrameDetached(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {}
    // Either frame can be null, at the first main frame or after the last, so test both before
    // calling methods on them.
    virtual void OnMainFrameChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> oldFrame,
                                    CefRefPtr<CefFrame> newFrame) {}
};

// The entry point that leads to all handlers. One class can implement several handler interfaces
// and return this from the getters: each returned CefRefPtr adds a reference and drops it again
// after use. Storing such a pointer to itself as a member would keep its own count above 0, and it
// would never be deleted.
class CefClient : public virtual CefBaseRefCounted {
public:
    // Null, the default for each getter, means that events of this kind get the engine's own
    // behaviour.
    virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
    virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
    virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
    virtual CefRefPtr<CefDragHandler> GetDragHandler() { return nullptr; }
    virtual CefRefPtr<CefFrameHandler> GetFrameHandler() { return nullptr; }
    virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
    virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
    virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
    // A message a renderer sent to the browser process. Return true when handled.
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                          CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message) {
        return false;
    }
};
