/*
 * Connects browser callbacks to the station: page messages go to the event handler or a page-call
 * callback, console text goes to the log, and the browsers' lifetime decides when the message loop
 * ends. Each handler lists its own browsers under its mutex, while one atomic count covers the
 * browsers of all handlers. Creation adds to both and closing takes from both. The handler also
 * observes the shared proxy index and derives its proxy flag from it.
 */
#include "Kestwin/CefSimpleHandler.h"

#include <algorithm>
#include <atomic>
#include <sstream>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/PageLog.h"
#include "Brisolt/IniUtils.h"
#include "Kestwin/CefProxyUtils.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/PageCallMessage.h"
#include "cef/CefTask.h"
#include "cef/ConsoleText.h"
#include "os/LoggableUrl.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace {
// Browsers open across every handler; the loop ends when the last one has closed.
std::atomic<int> g_openBrowsers{0};

std::mutex g_primaryMutex;
CefRefPtr<CefBrowser> g_primaryBrowser;
}  // namespace

void SetGlobalPrimaryBrowser(CefRefPtr<CefBrowser> browser) {
    std::lock_guard<std::mutex> lock(g_primaryMutex);
    g_primaryBrowser = browser;
}

// Returns a counted reference, so the browser object outlives a replacement by another thread;
// null until one is set.
CefRefPtr<CefBrowser> GetGlobalPrimaryBrowser() {
    std::lock_guard<std::mutex> lock(g_primaryMutex);
    return g_primaryBrowser;
}

CefSimpleHandler::CefSimpleHandler(PageCallCallback pageCallCallback)
    : m_pageCallCallback(std::move(pageCallCallback)) {
    // Attaching only brings later changes, so Update is called once by hand to take over the index
    // as it stands now. The destructor detaches, or the index would keep a pointer to a destroyed
    // handler.
    CefProxyUtils::s_preferredCefProxyIndex.Attach(this);
    Update(&CefProxyUtils::s_preferredCefProxyIndex);
}

CefSimpleHandler::~CefSimpleHandler() {
    CefProxyUtils::s_preferredCefProxyIndex.Detach(this);
}

void CefSimpleHandler::Update(Subject* subject) {
    if (subject != &CefProxyUtils::s_preferredCefProxyIndex) return;
    // The list is read again on each update, so INI edits take effect at the next notification. An
    // index beyond the list gives an empty host and turns the flag off: index 3 with two servers
    // means no proxy.
    CefProxyUtils proxies(IniUtils::GetGenericIniPath(), NetworkEnvironment::Inst().GetConfig());
    const std::string domain = proxies.GetPreferredProxyServerDomain();
    const bool enabled = !domain.empty();
    // exchange returns the old flag, so a line is logged only when the proxy goes on or off, not
    // when one host replaces another.
    if (m_proxyEnabled.exchange(enabled) != enabled)
        QX_LOG("Browser proxy %s%s.", enabled ? "https://" : "off", enabled ? domain.c_str() : "");
}

bool CefSimpleHandler::IsProxyEnabled() {
    return m_proxyEnabled;
}

bool CefSimpleHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                                CefProcessId,
                                                CefRefPtr<CefProcessMessage> message) {
    // The event handler sees the message first; only what it declines is parsed as a page call.
    // False is returned when neither knows the message.
    if (EventHandlerImpl::OnBrowserMessageReceive(message)) return true;
    std::string name;
    std::vector<std::string> args;
    if (!PageCallMessage::Parse(message, name, args)) return false;
    // The frame-aware callback takes precedence, and the plain one is then not called. It receives
    // the two heap objects as raw pointers and must delete them; a missing frame gives an empty
    // URL.
    if (m_framePageCallCallback) {
        const std::string frameUrl = frame ? frame->GetURL().ToString() : std::string();
        m_framePageCallCallback(frameUrl, new std::string(std::move(name)),
                                new std::vector<std::string>(std::move(args)));
        return true;
    }
    if (!m_pageCallCallback) {
        QX_LOG("ERROR: page call %s dropped: the handler has no page-call callback.", name.c_str());
        // The message was recognised as a page call, so it counts as handled even though it is
        // dropped.
        return true;
    }
    // Ownership of both passes to the callback.
    m_pageCallCallback(new std::string(std::move(name)),
                       new std::vector<std::string>(std::move(args)));
    return true;
}

bool CefSimpleHandler::GetAuthCredentials(CefRefPtr<CefBrowser>, const CefString& originUrl,
                                          bool isProxy, const CefString& host, int port,
                                          const CefString&, const CefString&,
                                          CefRefPtr<CefAuthCallback>) {
    if (isProxy)
        QX_LOG(
            "WARNING: proxy %s:%d asks for credentials and none are configured; the request is cancelled.",
            host.c_str(), port);
    // False tells the engine to cancel the request instead of waiting for the auth callback.
    return false;
}

void CefSimpleHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                                 TerminationStatus status, int errorCode,
                                                 const CefString& errorString) {
    QX_LOG("ERROR: renderer of browser %d terminated (status %d, code %d): %s",
           browser ? browser->GetIdentifier() : 0, static_cast<int>(status), errorCode,
           errorString.c_str());
}

bool CefSimpleHandler::OnConsoleMessage(CefRefPtr<CefBrowser>, cef_log_severity_t level,
                                        const CefString& message, const CefString& source,
                                        int line) {
    // The engine hands over only the station's own documents' messages (another document's are
    // only counted); a page can still send them in a loop, so they are page-caused lines.
    static constexpr Anvelle::PageLineKind kConsole{"console", 20, true};
    const std::string where =
        source.empty() ? std::string()
                       : " " + os::LoggableUrl(source.ToString()) + ":" + std::to_string(line);
    QX_LOG_FROM_PAGE(kConsole, "Console (" + std::to_string(static_cast<int>(level)) + ")" + where +
                                   ": " + cef_engine::BoundedConsoleText(message.ToString()));
    // False leaves the engine's own console output in place.
    return false;
}

void CefSimpleHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
    {
        std::lock_guard<std::mutex> lock(m_browserMutex);
        m_browserList.push_back(browser);
    }
    // Counted at the same point as the list entry, so OnBeforeClose can undo both together.
    ++g_openBrowsers;
}

bool CefSimpleHandler::DoClose(CefRefPtr<CefBrowser>) {
    // False lets the engine carry on with its normal close, which leads to OnBeforeClose.
    return false;
}

void CefSimpleHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(m_browserMutex);
        // Compared with IsSame because two references to one browser need not be the same object.
        auto it = std::find_if(m_browserList.begin(), m_browserList.end(),
                               [&](auto& b) { return b->IsSame(browser); });
        if (it != m_browserList.end()) {
            m_browserList.erase(it);
            removed = true;
        }
    }
    // Only a browser found in the list lowers the count, so a repeated or unknown close cannot end
    // the loop early. With two handlers of one browser each, the first close takes the count from
    // 2 to 1 and the second to 0, which quits.
    if (removed && --g_openBrowsers == 0) {
        QX_LOG("Last browser closed; quitting the message loop.");
        CefQuitMessageLoop();
    }
}

void CefSimpleHandler::CloseAllBrowsers(bool forceClose) {
    if (!CefCurrentlyOn(TID_UI)) {
        // The reference held by the task keeps the handler alive until it runs on the UI thread.
        // The closing flag is set there, so IsClosing may still be false when this call returns.
        CefRefPtr<CefSimpleHandler> self = this;
        CefPostTask(TID_UI, [self, forceClose] { self->CloseAllBrowsers(forceClose); });
        return;
    }
    std::vector<CefRefPtr<CefBrowser>> browsers;
    {
        std::lock_guard<std::mutex> lock(m_browserMutex);
        m_closing = true;
        // A copy is closed outside the lock, since closing can lead to OnBeforeClose, which takes
        // the same mutex and changes the list.
        browsers = m_browserList;
    }
    for (auto& browser : browsers)
        if (auto host = browser->GetHost()) host->CloseBrowser(forceClose);
}

bool CefSimpleHandler::IsClosing() {
    std::lock_guard<std::mutex> lock(m_browserMutex);
    return m_closing;
}

bool CefSimpleHandler::IsClosed() {
    std::lock_guard<std::mutex> lock(m_browserMutex);
    // An empty list alone is not enough: a handler that has not opened a browser yet is not
    // closed.
    return m_closing && m_browserList.empty();
}

std::vector<CefRefPtr<CefBrowser>> CefSimpleHandler::GetBrowserList() {
    std::lock_guard<std::mutex> lock(m_browserMutex);
    return m_browserList;
}

size_t CefSimpleHandler::GetBrowserCount() {
    std::lock_guard<std::mutex> lock(m_browserMutex);
    return m_browserList.size();
}

int CefSimpleHandler::OpenUrlsInPopupWindowsIfIniOptionSet(CefWindowHandle window,
                                                           const CefBrowserSettings& settings) {
    std::string urls;
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVIXAIniPath(), "EngineeringOnly",
                                     "OpenUrlsInPopupWindows", &urls, std::string(), 1024);
    int opened = 0;
    std::stringstream list(urls);
    std::string url;
    while (std::getline(list, url, ';')) {
        // For a blank entry the search finds nothing and the whole text is erased; the next line
        // then works on an empty string and the entry is skipped. Thus "x; ;y" opens two windows.
        url.erase(0, url.find_first_not_of(" \t"));
        url.erase(url.find_last_not_of(" \t") + 1);
        if (url.empty()) continue;
        CefWindowInfo info;
        info.SetAsPopup(window, url);
        // Success means that creation was started; the browser joins the list later, in
        // OnAfterCreated. The returned number may therefore run ahead of GetBrowserCount.
        if (CefBrowserHost::CreateBrowser(info, this, url, settings, nullptr, nullptr)) {
            QX_LOG("Opening %s in a popup window.", os::LoggableUrl(url).c_str());
            ++opened;
        } else {
            QX_LOG("ERROR: cannot open %s in a popup window.", os::LoggableUrl(url).c_str());
        }
    }
    return opened;
}
