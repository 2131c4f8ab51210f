// The engine layer's public functions: each goes to the active backend.

#include "Anvelle/Logger.h"
#include "cef/Cef.h"
#include "cef/EngineBackend.h"
#include "cef/EngineShutdown.h"

namespace cef_engine {
CefRefPtr<CefTask> MakeClosureTask(std::function<void()> closure);
}

using cef_engine::ActiveBackend;

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void*) {
    return ActiveBackend().ExecuteProcess(args, application);
}
namespace {
// The chooser is built on first use, so it can be set even while other static objects are still
// being initialised.
cef_engine::BackendChooser& Chooser() {
    static cef_engine::BackendChooser chooser;
    return chooser;
}
}  // namespace

void cef_engine::SetBackendChooser(BackendChooser chooser) {
    Chooser() = std::move(chooser);
}

// The chooser may replace the backend only while the active one isn't initialised, and a null
// choice keeps the current one. ActiveBackend is asked again at each step because SetBackend may
// have changed the answer.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void*) {
    if (Chooser() && !ActiveBackend().Initialized())
        if (auto chosen = Chooser()(settings)) cef_engine::SetBackend(std::move(chosen));
    // The notice goes out only for a real start. A second call while the engine runs skips it but
    // still reaches Initialize, which gives the result.
    if (!ActiveBackend().Initialized()) cef_engine::NoticeEngineStarting();
    return ActiveBackend().Initialize(args, settings, application);
}
void CefRunMessageLoop() {
    ActiveBackend().RunMessageLoop();
}
void CefQuitMessageLoop() {
    ActiveBackend().QuitMessageLoop();
}
void CefDoMessageLoopWork() {
    ActiveBackend().DoMessageLoopWork();
}
// Shutdown is passed on even when nothing runs; only the notice depends on a running engine.
void CefShutdown() {
    // Waits that hold an engine thread end first, or the backend could not stop that thread.
    if (ActiveBackend().Initialized()) cef_engine::NoticeShutdownStarting();
    ActiveBackend().Shutdown();
}
void CefSetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory) {
    cef_engine::SetRendererAppFactory(std::move(factory));
}
CefSettings CefGetActiveSettings() {
    return ActiveBackend().ActiveSettings();
}

// The same path as the delayed form, with a delay of 0 ms.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
    return ActiveBackend().PostTask(threadId, task, 0);
}
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs) {
    return ActiveBackend().PostTask(threadId, task, delayMs);
}
bool CefCurrentlyOn(CefThreadId threadId) {
    return ActiveBackend().CurrentlyOn(threadId);
}
CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> closure) {
    return cef_engine::MakeClosureTask(std::move(closure));
}

bool CefRegisterSchemeHandlerFactory(const CefString& schemeName, const CefString& domainName,
                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
    return ActiveBackend().RegisterSchemeHandlerFactory(schemeName, domainName, factory);
}
bool CefClearSchemeHandlerFactories() {
    return ActiveBackend().ClearSchemeHandlerFactories();
}

// True means that the request was passed on, not that a browser exists: creation is asynchronous,
// and the client receives the browser in OnAfterCreated. The request context argument isn't used.
bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings& settings,
                                   CefRefPtr<CefDictionaryValue> extraInfo,
                                   CefRefPtr<CefRequestContext>) {
    // Tested here as well because the backend returns null both for a refusal and for a posted
    // creation, so its result couldn't tell the two apart.
    if (!ActiveBackend().Initialized()) {
        QX_LOG("ERROR: a browser cannot be created before CefInitialize.");
        return false;
    }
    ActiveBackend().CreateBrowser(windowInfo, client, url, settings, extraInfo, false);
    return true;
}

// Returns the browser itself, so it must be called on the UI thread after CefInitialize; a backend
// built on BackendBase logs an error and returns null otherwise.
CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(const CefWindowInfo& windowInfo,
                                                        CefRefPtr<CefClient> client,
                                                        const CefString& url,
                                                        const CefBrowserSettings& settings,
                                                        CefRefPtr<CefDictionaryValue> extraInfo,
                                                        CefRefPtr<CefRequestContext>) {
    return ActiveBackend().CreateBrowser(windowInfo, client, url, settings, extraInfo, true);
}

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(
    CefRefPtr<CefCompletionCallback> callback) {
    auto manager = ActiveBackend().CookieManager();
    // The callback runs as a UI task, not from inside this call, and the captured reference keeps
    // it alive until then. With no manager it isn't called.
    if (manager && callback) CefPostTask(TID_UI, [callback] { callback->OnComplete(); });
    return manager;
}

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
    return ActiveBackend().GlobalRequestContext();
}

// ---- Small engine objects -------------------------------------------------------------------
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
    CefRefPtr<CefProcessMessage> message = new CefProcessMessage();
    message->m_name = name.ToString();
    return message;
}

// The argument list is copied too, not shared, so changing the list of one message leaves the
// other as it was. DeliverProcessMessage relies on this when it hands a message to another thread.
CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() {
    CefRefPtr<CefProcessMessage> copy = Create(m_name);
    copy->m_arguments = m_arguments->Copy();
    return copy;
}

CefRefPtr<CefDragData> CefDragData::Create() {
    return new CefDragData();
}
CefRefPtr<CefMenuModel> CefMenuModel::Create() {
    return new CefMenuModel();
}

// Takes out the first item with this id. With ids 10, 20, 30, removing 20 finds index 1, and 30
// then moves from index 2 to 1, so indexes kept from before are stale.
bool CefMenuModel::Remove(int commandId) {
    const int index = GetIndexOf(commandId);
    // An unknown id gives -1, which must be caught before the cast, as it would turn into a huge
    // unsigned index.
    return index >= 0 && RemoveAt(static_cast<size_t>(index));
}
bool CefMenuModel::RemoveAt(size_t index) {
    // Erasing at or past the end is undefined, so such an index is refused; an empty menu refuses
    // every index.
    if (index >= m_items.size()) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}
// Searches from the front, so of several items with the same id the first one counts, for Remove
// and GetLabel alike.
int CefMenuModel::GetIndexOf(int commandId) {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].first == commandId) return static_cast<int>(i);
    return -1;
}
// An unknown id gives an empty string, the same result as an item whose label is empty; GetIndexOf
// tells them apart.
CefString CefMenuModel::GetLabel(int commandId) {
    const int index = GetIndexOf(commandId);
    return index < 0 ? CefString() : CefString(m_items[static_cast<size_t>(index)].second);
}
