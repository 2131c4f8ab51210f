/*
 * Applies the station's rules to what its embedded browsers try to do: open popups, leave the
 * page, sign in, download, show a menu or take a key. The engine calls the overrides, and their
 * return value decides whether it goes on or stops. m_browser is the handler's own page, set by
 * the owner through SetBrowser and dropped in OnBeforeClose; popups are known through the base
 * class's browser list alone. Sign-in starts in GetAuthCredentials and ends in
 * PromptForCredentials on the UI thread. A snapshot's path is chosen in OnBeforeDownload, and
 * OnDownloadUpdated registers the file once it is complete.
 */
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <regex>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/WebHost/CAuthCredentialsDialog.h"
#include "apps/Wardmere/WebHost/MailtoAddress.h"
#include "apps/Wardmere/WebHost/PageCallForwarding.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "cef/CefTask.h"
#include "cef/ConsoleText.h"
#include "os/LoggableUrl.h"
#include "os/Text.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/ShellFolders.h"
#include "win32/Sync.h"

namespace {

constexpr int kVkF10 = 121;
constexpr int kVkMenu = 18;  // Alt
constexpr int kMenuBack = 100;
constexpr int kMenuForward = 101;
constexpr const char* kSnapshotDataUrl = "data:image/jpeg;base64";

// Guards the prompt returned by PromptOverride; take it before calling that function, as the
// returned reference is to shared state.
std::mutex g_promptMutex;
// An empty function means that no replacement is set and the real dialog is used. The static local
// is built on first use.
VixaCefSimpleHandler::CredentialsPrompt& PromptOverride() {
    static VixaCefSimpleHandler::CredentialsPrompt prompt;
    return prompt;
}

// A page snapshot arrives as a data URL rather than a web address. The callers pass 22, the length
// of kSnapshotDataUrl, so the size test cheaply turns away texts too short to hold it. The marker
// is accepted at any position.
bool IsSnapshotDownload(const std::string& url, size_t minLength) {
    return url.size() >= minLength && url.find(kSnapshotDataUrl) != std::string::npos;
}

}  // namespace

// The services are kept by reference, so they must outlive the handler, which is reference counted
// and may be held by the engine for a while.
VixaCefSimpleHandler::VixaCefSimpleHandler(int kind, StationServices& services,
                                           PageCallCallback pageCallCallback)
    : CefSimpleHandler(std::move(pageCallCallback)), m_kind(kind), m_services(services) {
    // The ini key is phrased the other way round from the member: UseOldEnvironmentConfig true
    // gives m_useNewEnvironmentConfig false. If the read leaves useOld alone, the new
    // configuration applies.
    bool useOld = false;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "NetworkEnvironmentConfig",
                        "UseOldEnvironmentConfig", &useOld, false, 256);
    m_useNewEnvironmentConfig = !useOld;
}

VixaCefSimpleHandler::~VixaCefSimpleHandler() = default;

void VixaCefSimpleHandler::RoutePageCallsToMainFrame() {
    // The callback takes ownership of name and args: both are wrapped in unique_ptr, so the caller
    // must pass heap objects and not delete them. The const_cast is there because the callback's
    // signature has const pointers. The kind is captured by value, so the callback does not keep
    // the handler alive, and g_mainFrameHwnd is read at each call, not when the callback is set.
    SetFramePageCallCallback([kind = m_kind](const std::string& frameUrl, const std::string* name,
                                             const std::vector<std::string>* args) {
        ForwardPageCall(
            g_mainFrameHwnd, kind, frameUrl,
            std::unique_ptr<std::string>(const_cast<std::string*>(name)),
            std::unique_ptr<std::vector<std::string>>(const_cast<std::vector<std::string>*>(args)));
    });
}

void VixaCefSimpleHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                                     TerminationStatus status, int errorCode,
                                                     const CefString& errorString) {
    CefSimpleHandler::OnRenderProcessTerminated(browser, status, errorCode, errorString);
    // The end is reported for every browser of the handler, but the flag is true only when the
    // main browser's own page lost its renderer. A popup of the main browser, or a login browser,
    // gives false.
    m_services.RendererEnded(m_kind == kMainBrowser && m_browser && browser &&
                             m_browser->IsSame(browser));
}

void VixaCefSimpleHandler::SetBrowser(CefRefPtr<CefBrowser> browser) {
    m_browser = browser;
}

CefRefPtr<CefBrowser> VixaCefSimpleHandler::GetBrowser() {
    return m_browser;
}

CefRefPtr<CefFrame> VixaCefSimpleHandler::GetMainFrame() {
    // The local reference keeps the browser alive for the call.
    CefRefPtr<CefBrowser> browser = m_browser;
    return browser ? browser->GetMainFrame() : nullptr;
}

// Goes from frame to browser to host, and a null at any step yields a null window handle.
CefWindowHandle VixaCefSimpleHandler::GetBrowserWindowHandle() {
    CefRefPtr<CefFrame> frame = GetMainFrame();
    if (!frame) return nullptr;
    CefRefPtr<CefBrowser> browser = frame->GetBrowser();
    CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
    return host ? host->GetWindowHandle() : nullptr;
}

void VixaCefSimpleHandler::CloseSecondaryBrowsers(bool forceClose) {
    if (!CefCurrentlyOn(TID_UI)) {
        QX_LOG("%s", "Not currently on UI thread - request to run there.");
        // The task holds a counted reference, so the handler cannot be destroyed before the UI
        // thread gets to it.
        CefRefPtr<VixaCefSimpleHandler> self = this;
        CefPostTask(TID_UI, [self, forceClose] { self->CloseSecondaryBrowsers(forceClose); });
        return;
    }
    // Works on a local copy of the list, so browsers leaving the handler as they close do not
    // disturb the loop.
    std::vector<CefRefPtr<CefBrowser>> browsers = GetBrowserList();
    if (browsers.size() < 2) {
        QX_LOG("%s", "Cannot be secondary browser with only 1 or less browsers in list.");
        return;
    }
    // Starts at 1 because entry 0 is the oldest browser: with three in the list, entries 1 and 2
    // are asked to close.
    for (size_t i = 1; i < browsers.size(); ++i)
        if (CefRefPtr<CefBrowserHost> host = browsers[i]->GetHost()) host->CloseBrowser(forceClose);
    QX_LOG("%s", "Closed secondary browsers.");
}

bool VixaCefSimpleHandler::IsPluginInstallerUrl(const std::string& url,
                                                const std::string& pluginDomain) {
    // The domain goes in as written: its dot matches any character, as the pattern always did.
    static std::mutex mutex;
    // The compiled pattern is kept between calls and rebuilt when the domain changes; the lock
    // covers both the rebuild and the match.
    static std::string cachedDomain;
    static std::regex pattern;
    std::lock_guard lock(mutex);
    if (cachedDomain != pluginDomain || cachedDomain.empty()) {
        pattern = std::regex("https?://.*?" + pluginDomain + "/.*?flash.*?install.*?\\.exe",
                             std::regex::ECMAScript);
        // Set after the pattern, so a domain whose regex throws is not recorded as compiled.
        cachedDomain = pluginDomain;
    }
    return std::regex_match(url, pattern);
}

bool VixaCefSimpleHandler::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int,
                                         const CefString& targetUrl, const CefString&,
                                         cef_window_open_disposition_t, bool,
                                         const CefPopupFeatures&, CefWindowInfo&,
                                         CefRefPtr<CefClient>&, CefBrowserSettings&,
                                         CefRefPtr<CefDictionaryValue>&, bool*) {
    const std::string url = targetUrl.ToString();
    // The application manager is asked first, then the handler's own lookup. A URL taken by either
    // returns true, which cancels the popup, and does not count against the popup limit.
    if (std::shared_ptr<VixaVuradicareApplicationMgr> manager =
            m_services.GetVuradicareAppManager())
        if (manager->HandlePopupUrl(url)) return true;
    if (OpenUrlInVuradicareApplication(url)) return true;
    const size_t browsers = GetBrowserCount();
    // The count includes the handler's own page. With 8 browsers (7 popups) another popup is let
    // through; with 9 (8 popups) it is refused.
    if (browsers > kMaxOpenPopups) {  // the first browser is the handler's own page
        QX_LOG("Popup refused: %zu popups are open already (%s).", browsers - 1,
               os::LoggableUrl(url).c_str());
        return true;
    }
    return false;  // a secondary browser of this handler
}

void VixaCefSimpleHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
    CefSimpleHandler::OnBeforeClose(browser);
    // Drops the reference only when the handler's own page closes; a closing popup leaves
    // m_browser in place.
    if (m_browser && browser && m_browser->IsSame(browser)) m_browser = nullptr;
    QX_LOG("%s", "Return. ");
}

void VixaCefSimpleHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     int httpStatusCode) {
    // Runs for every browser kind and for subframes, so it has to stay ahead of the early return
    // below, which concerns the log line alone.
    if (frame) m_frameLoads.ForgetRefusedFrame(frame->GetURL().ToString());
    if (m_kind != kMainBrowser || m_firstLoadLogged || !frame || !frame->IsMain()) return;
    m_firstLoadLogged = true;
    QX_LOG("Main browser's first page loaded: %s (%d)",
           os::LoggableUrl(frame->GetURL().ToString()).c_str(), httpStatusCode);
}

bool VixaCefSimpleHandler::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                          CefRefPtr<CefRequest> request, bool, bool) {
    const std::string url = request ? request->GetURL().ToString() : std::string();
    // Only a real mailto link goes to the mail program; a web address that merely carries
    // "mailto:" in its query is an ordinary navigation. The program is the desktop's opener
    // (xdg-open, the address its one argument), and the address carries nothing but what a
    // message starts with.
    if (!mailto_address::IsMailto(url)) return false;
    const std::string address = mailto_address::ForMailProgram(url);
    QX_LOG("Handing %s to the mail program.", os::LoggableUrl(address).c_str());
    ShellExecuteA(nullptr, "Open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // True cancels the navigation, so the page on show stays where it is.
    return true;
}

bool VixaCefSimpleHandler::OnOpenURLFromTab(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                            const CefString&, cef_window_open_disposition_t, bool) {
    // True tells the engine not to carry out the navigation.
    return true;
}

void VixaCefSimpleHandler::SetCredentialsPromptForTests(CredentialsPrompt prompt) {
    std::lock_guard lock(g_promptMutex);
    PromptOverride() = std::move(prompt);
}

// Must run on the UI thread, since DoModal holds it until the person answers. Anything but OK
// cancels the request.
void VixaCefSimpleHandler::PromptForCredentials(const std::string& host,
                                                CefRefPtr<CefAuthCallback> callback) {
    {
        std::lock_guard lock(g_promptMutex);
        if (PromptOverride()) {
            CredentialsPrompt prompt = PromptOverride();
            prompt(host, callback);
            return;
        }
    }
    CAuthCredentialsDialog dialog(CAuthCredentialsDialog::IDD, CWnd::FromHandle(g_mainFrameHwnd));
    const INT_PTR result = dialog.DoModal();
    QX_LOG("doModalResult=%d", static_cast<int>(result));
    QX_LOG("lastErrorCode=%d", static_cast<int>(GetLastError()));
    if (result == IDOK)
        callback->Continue(dialog.m_userName, dialog.m_password);
    else
        callback->Cancel();
    // Comes last because Continue above still reads the password.
    dialog.ClearPassword();
}

bool VixaCefSimpleHandler::GetAuthCredentials(CefRefPtr<CefBrowser> browser,
                                              const CefString& originUrl, bool isProxy,
                                              const CefString& host, int port,
                                              const CefString& realm, const CefString& scheme,
                                              CefRefPtr<CefAuthCallback> callback) {
    // The realm and scheme are the server's words: cut to a bound (and escaped by the logger).
    QX_LOG("Enter. origin_url=%s, isProxy=%d, host=%s, port=%d, realm=%s, scheme=%s",
           os::LoggableUrl(originUrl.ToString()).c_str(), isProxy ? 1 : 0, host.ToString().c_str(),
           port, cef_engine::BoundedText(realm.ToString(), 256).c_str(),
           cef_engine::BoundedText(scheme.ToString(), 64).c_str());
    // Proxy sign-in is left to the base class and does not reach the dialog.
    if (isProxy)
        return CefSimpleHandler::GetAuthCredentials(browser, originUrl, isProxy, host, port, realm,
                                                    scheme, callback);
    int index = -1;
    if (std::shared_ptr<VixaVuradicareApplicationMgr> manager =
            m_services.GetVuradicareAppManager())
        if (manager->FindApplicationIndexByUrl("https://" + host.ToString(), index))
            manager->AddAuthRequestedIndex(index);
    // The dialog is modal and belongs to the UI thread; the IO thread (which serves every
    // request, the page's REST calls included) must not wait for a person. The request goes
    // on through the callback once the dialog is answered.
    const std::string hostText = host.ToString();
    // The task captures copies of the host text and the callback reference, as it runs after this
    // method has returned. If it cannot be posted, nobody would answer the callback, so false ends
    // the request instead.
    if (!CefPostTask(TID_UI, [hostText, callback] { PromptForCredentials(hostText, callback); })) {
        QX_LOG("%s", "Return. result=0");
        return false;
    }
    QX_LOG("%s", "Return. result=1");
    return true;
}

bool VixaCefSimpleHandler::OnCertificateError(CefRefPtr<CefBrowser>, cef_errorcode_t,
                                              const CefString&, CefRefPtr<CefSSLInfo>,
                                              CefRefPtr<CefCallback>) {
    // False refuses the certificate: the engine cancels the request.
    return false;
}

bool VixaCefSimpleHandler::OnSelectClientCertificate(
    CefRefPtr<CefBrowser>, bool, const CefString&, int, const X509CertificateList&,
    CefRefPtr<CefSelectClientCertificateCallback> callback) {
    // Null continues without a client certificate, and true tells the engine that the choice was
    // made here, so it shows no picker.
    if (callback) callback->Select(nullptr);
    return true;
}

bool VixaCefSimpleHandler::OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>,
                                       cef_drag_operations_mask_t) {
    // True cancels the drag, so content dropped on the window cannot replace the page.
    return true;
}

bool VixaCefSimpleHandler::OnKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event,
                                      CefEventHandle) {
    // True marks the key as handled, which keeps F10 and Alt from moving the focus to the window
    // menu.
    return event.windows_key_code == kVkF10 || event.windows_key_code == kVkMenu;
}

void VixaCefSimpleHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                               CefRefPtr<CefContextMenuParams>,
                                               CefRefPtr<CefMenuModel> model) {
    if (!model) return;
    // The other entries of the engine's menu stay.
    model->Remove(kMenuBack);
    model->Remove(kMenuForward);
}

bool VixaCefSimpleHandler::CanDownload(CefRefPtr<CefBrowser>, const CefString&, const CefString&) {
    return true;
}

// Continue's second argument decides whether a save dialog appears: snapshots pass false and go
// straight to the media folder, while other downloads pass true. The paths that return false do
// not call Continue.
bool VixaCefSimpleHandler::OnBeforeDownload(CefRefPtr<CefBrowser>,
                                            CefRefPtr<CefDownloadItem> downloadItem,
                                            const CefString& suggestedName,
                                            CefRefPtr<CefBeforeDownloadCallback> callback) {
    if (!downloadItem || !callback) return false;
    const std::string url = downloadItem->GetURL().ToString();
    const std::string name = suggestedName.ToString();
    Farrowby& farrowby = m_services.GetFarrowby();
    if (IsSnapshotDownload(url, 22)) {
        if (farrowby.FindSharedSnapshots(name, true)) {
            QX_LOG("Snapshot %s is a shared one: not saved; telestration restarts with it.",
                   name.c_str());
            // Stopped first, then started with the name, so that it restarts on this snapshot.
            farrowby.RemoteTelestrationControl(false, nullptr);
            farrowby.RemoteTelestrationControl(true, name.c_str());
            return false;
        }
        const std::string path = farrowby.GetUniqueMediaSaveName(0, name);
        if (path.empty()) {
            QX_LOG("%s", "ERROR: no place in the media folder for the snapshot; it is not saved.");
            return false;
        }
        callback->Continue(path, false);
        return true;
    }
    if (IsPluginInstallerUrl(url)) {
        const std::string localName = QxHelmsteadConfig::GetLocalName(false);
        const std::string text =
            "After downloading and installing the Adobe Flash Player, please restart the " +
            localName +
            " to complete the Flash installation.\r\n\r\nYou will not be able to use Ostrel "
            "unless Adobe Flash is installed and the " +
            localName + " is restarted.";
        // Blocks until the notice is closed; the download then goes on as an ordinary one.
        MessageBoxA(nullptr, text.c_str(), nullptr, MB_ICONEXCLAMATION | MB_OK);
    }
    char documents[MAX_PATH] = {};
    // A failed HRESULT is negative, so other success codes than zero pass.
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents) < 0)
        return false;
    // Only the file name of the suggestion counts: the page never picks the folder.
    const std::string fileName = std::filesystem::path(name).filename().string();
    // A suggestion of "a/b/report.pdf" gives "report.pdf"; "a/b/" has no file name and becomes
    // "download".
    callback->Continue(std::string(documents) + "/" + (fileName.empty() ? "download" : fileName),
                       true);
    return true;
}

// The engine calls this repeatedly while a download progresses; acting only on completion adds the
// snapshot when its file is fully written.
void VixaCefSimpleHandler::OnDownloadUpdated(CefRefPtr<CefBrowser>,
                                             CefRefPtr<CefDownloadItem> downloadItem,
                                             CefRefPtr<CefDownloadItemCallback>) {
    if (!downloadItem) return;
    const std::string url = downloadItem->GetURL().ToString();
    if (!IsSnapshotDownload(url, 22) || !downloadItem->IsComplete()) return;
    const std::string name = downloadItem->GetSuggestedFileName().ToString();
    Farrowby& farrowby = m_services.GetFarrowby();
    QX_LOG("Snapshot %s saved; added to the media files.", name.c_str());
    // The full path says where the file was written, while the name is the suggested one. The file
    // is registered before telestration restarts under that name.
    farrowby.InsertMediaFile(downloadItem->GetFullPath().ToString(), name);
    farrowby.RemoteTelestrationControl(false, nullptr);
    farrowby.RemoteTelestrationControl(true, name.c_str());
}
