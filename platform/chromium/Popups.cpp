// Pages a page opens. Chromium attaches each one with its opener and holds it before it runs
// (auto-attach waits for the debugger): the client handler decides on it there and then
// (OnBeforePopup), whatever its first address, even one that never loads anything from the
// network (about:blank written by the opener, javascript:, data:, blob:). A popup the handler
// refuses is closed without having run; one it keeps becomes a browser of the station and runs.

#include "chromium/ChromiumEngine.h"

#include <algorithm>

#include "cef/BrowserEvents.h"
#include "cef/EngineUrl.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {

void ChromiumEngine::NoteWindowOpen(const std::string& sessionId, const Json::Value& params) {
    // Chromium reports what a document opens on the document's session just before it attaches
    // the popup (and reports nothing more when its popup blocker refuses it): the last one of a
    // session stands for the next popup of that session.
    OpenedWindow opened;
    opened.url = params["url"].asString();
    opened.userGesture = params.get("userGesture", false).asBool();
    // A window opened as a popup has no toolbar; one opened as a tab keeps every bar.
    const Json::Value& features = params["windowFeatures"];
    opened.inTab = std::any_of(features.begin(), features.end(),
                               [](const Json::Value& f) { return f.asString() == "toolbar"; });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openedWindows[sessionId] = opened;
}

void ChromiumEngine::RefusePopup(const std::string& targetId, const std::string& sessionId,
                                 const std::string& url) {
    // Chromium keeps the opener's window.open waiting for as long as the popup is held, even
    // once it is closed: the popup is let go, with every request of it paused (Chromium
    // answers Fetch.enable once that holds). Closing it lets go of a request still paused in it
    // (its session ends, and with it the interception), so a popup that asks for a document
    // from the network has that request failed first (TakeRefusedPopupRequest), and is closed
    // then; any other is closed at once. A popup whose address is not known may be either.
    std::string scheme, host;
    const bool fromNetwork = url.empty() || (cef_engine::SplitUrl(url, scheme, host) &&
                                             (scheme == "http" || scheme == "https"));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.erase(sessionId);
        if (fromNetwork) m_refusedPopups[sessionId] = targetId;
    }
    Json::Value pauseAll;
    pauseAll["patterns"][0]["urlPattern"] = "*";
    m_pipe.Send("Fetch.enable", pauseAll, sessionId,
                [this, targetId, sessionId, fromNetwork](const Json::Value&, const std::string&) {
                    m_pipe.Send("Runtime.runIfWaitingForDebugger", Json::Value(), sessionId);
                    if (!fromNetwork) return ClosePopup(targetId, sessionId);
                    // A popup whose request never comes (Chromium refused it itself) goes too.
                    Post(
                        TID_IO, [this, targetId, sessionId] { ClosePopup(targetId, sessionId); },
                        std::chrono::seconds(5));
                });
}

void ChromiumEngine::ClosePopup(const std::string& targetId, const std::string& sessionId) {
    if (ClosesOnceItsWindowCame(targetId, sessionId)) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refusedPopups.erase(sessionId);
    }
    Json::Value close;
    close["targetId"] = targetId;
    m_pipe.Send("Target.closeTarget", close);
}

bool ChromiumEngine::TakeRefusedPopupRequest(const Json::Value& paused,
                                             const std::string& sessionId) {
    std::string targetId;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_refusedPopups.find(sessionId);
        if (it == m_refusedPopups.end()) return false;
        targetId = it->second;
    }
    Json::Value fail;
    fail["requestId"] = paused["requestId"];
    fail["errorReason"] = "BlockedByClient";
    m_pipe.Send("Fetch.failRequest", fail, sessionId,
                [this, targetId, sessionId](const Json::Value&, const std::string&) {
                    ClosePopup(targetId, sessionId);
                });
    return true;
}

void ChromiumEngine::OnPopup(const Json::Value& targetInfo, const std::string& sessionId) {
    const std::string targetId = targetInfo["targetId"].asString();
    const std::string openerId = targetInfo.get("openerId", "").asString();
    const std::string openerFrameId = targetInfo.get("openerFrameId", "").asString();
    // Chromium names the opener by its frame: the page's, or a frame inside it (of the same
    // site or of a target of its own); either way the popup is its page's browser's.
    CefRefPtr<ChromiumBrowser> opener;
    CefRefPtr<ChromiumFrame> openerFrame;
    for (auto& browser : Browsers()) {
        if (browser->TargetId() != openerId && !browser->FindFrame(openerId)) continue;
        opener = browser;
        openerFrame = browser->FindFrame(openerFrameId.empty() ? openerId : openerFrameId);
        if (!openerFrame) openerFrame = browser->FindFrame(openerId);
    }
    if (!opener) {
        Log("Popup refused: its opener is not a browser of the station.");
        RefusePopup(targetId, sessionId, targetInfo.get("url", "").asString());
        return;
    }
    if (!openerFrame) openerFrame = opener->MainFrame();
    OpenedWindow opened;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_openedWindows.find(openerFrame->SessionId());
        if (it != m_openedWindows.end()) {
            opened = it->second;
            m_openedWindows.erase(it);
        }
    }
    if (opened.url.empty()) opened.url = targetInfo.get("url", "").asString();
    if (opened.url.empty()) opened.url = "about:blank";
    CefRefPtr<ChromiumBrowser> popup =
        new ChromiumBrowser(this, 0, opener->GetClient(), targetId, sessionId, true);
    popup->SetPending(opener, openerFrame);
    // An app window's popup opens as an app window of the same kind (a tab would not).
    if (const std::string marker = opener->AppMarker();
        m_appWindowList && !opened.inTab && !marker.empty())
        AwaitPopupWindow(popup, marker);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions[sessionId] = popup;
    }
    // The opener's script waits in its window.open until the popup runs or is closed: the
    // decision is the next thing the UI thread does.
    if (!Post(TID_UI, [this, popup, opened] { DecidePopup(popup, opened); }))
        RefusePopup(targetId, sessionId, opened.url);
}

void ChromiumEngine::DecidePopup(CefRefPtr<ChromiumBrowser> popup, const OpenedWindow& opened) {
    CefRefPtr<ChromiumBrowser> opener = popup->PendingOpener();
    CefRefPtr<ChromiumFrame> openerFrame = popup->PendingOpenerFrame();
    const std::string& url = opened.url;
    CefRefPtr<CefClient> client = opener->GetClient();
    CefWindowInfo windowInfo;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extra;
    bool noJavascriptAccess = false;
    const cef_window_open_disposition_t disposition = opener->TakeTabDisposition(url);
    CefPopupFeatures features;
    features.isPopup = disposition == CEF_WOD_NEW_POPUP;
    static std::atomic<int> popupIds{1};
    auto lifeSpan = client ? client->GetLifeSpanHandler() : nullptr;
    if (m_stopping || opener->Closed() ||
        (lifeSpan && lifeSpan->OnBeforePopup(opener, openerFrame, popupIds++, url, "", disposition,
                                             opened.userGesture, features, windowInfo, client,
                                             settings, extra, &noJavascriptAccess))) {
        Log("Popup refused by the client: " + os::LoggableUrl(url));
        RefusePopup(popup->TargetId(), popup->SessionId(), url);
        return;
    }
    if (m_appWindowList && opened.inTab) {
        // With windows, Chromium shows a page opened as a tab in a window of its own with tabs,
        // an address bar and its menu, from which a person could browse anywhere: the
        // station's windows are app windows only (the station's pages open their popups as
        // popups, PopupWindows.h).
        Log("Popup refused: Chromium opened it in a tabbed window (" + os::LoggableUrl(url) + ").");
        RefusePopup(popup->TargetId(), popup->SessionId(), url);
        return;
    }
    popup->Decided(client);
    popup->SetIdentifier(m_browsers.TakeId());
    m_browsers.Add(popup);
    Log("Popup kept as browser " + std::to_string(popup->GetIdentifier()) + ": " +
        os::LoggableUrl(url));
    // Its session is set up (interception first) and only then does it run.
    SetUpSession(popup->SessionId(), true, client);
    AnnounceBrowser(popup, extra);
    // With windows, its window appears with its page's document (a bound for one that never
    // loads), as the station's own do.
    if (!m_options.headless) popup->ShowOnceLoaded(std::chrono::seconds(5));
}

}  // namespace chromium_engine
