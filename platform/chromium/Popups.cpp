// Pages a page opens: each waits for its client handler's decision (OnBeforePopup).

#include "chromium/ChromiumEngine.h"

#include "cef/BrowserEvents.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {

void ChromiumEngine::OnPopup(const std::string& targetId, const std::string& sessionId,
                             const std::string& openerId, const std::string& openerFrameId) {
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
        Json::Value close;
        close["targetId"] = targetId;
        m_pipe.Send("Target.closeTarget", close);
        return;
    }
    // Chromium names the popup's address only with its first request: the popup runs up to
    // that request, which waits for the client handler's decision (DecidePopup).
    CefRefPtr<ChromiumBrowser> popup =
        new ChromiumBrowser(this, 0, opener->GetClient(), targetId, sessionId, true);
    popup->SetPending(opener, openerFrame);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions[sessionId] = popup;
    }
    SetUpSession(sessionId, true, opener->GetClient());
}

void ChromiumEngine::DecidePopup(CefRefPtr<ChromiumBrowser> popup, const Json::Value& paused,
                                 const std::string& sessionId) {
    CefRefPtr<ChromiumBrowser> opener = popup->PendingOpener();
    CefRefPtr<ChromiumFrame> openerFrame = popup->PendingOpenerFrame();
    if (!openerFrame && opener) openerFrame = opener->MainFrame();
    if (!opener) {
        Post(TID_IO, [this, popup, paused, sessionId] {
            InterceptRequest(this, popup, paused, sessionId);
        });
        return;
    }
    const std::string url =
        paused["request"]["url"].asString() + paused["request"].get("urlFragment", "").asString();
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
    if (opener->Closed() ||
        (lifeSpan && lifeSpan->OnBeforePopup(opener, openerFrame, popupIds++, url, "", disposition,
                                             true, features, windowInfo, client, settings, extra,
                                             &noJavascriptAccess))) {
        Log("Popup refused by the client: " + os::LoggableUrl(url));
        Json::Value fail;
        fail["requestId"] = paused["requestId"];
        fail["errorReason"] = "BlockedByClient";
        m_pipe.Send("Fetch.failRequest", fail, sessionId);
        Json::Value close;
        close["targetId"] = popup->TargetId();
        m_pipe.Send("Target.closeTarget", close);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.erase(sessionId);
        return;
    }
    popup->Decided(client);
    popup->SetIdentifier(m_browsers.TakeId());
    m_browsers.Add(popup);
    AnnounceBrowser(popup, extra);
    Post(TID_IO,
         [this, popup, paused, sessionId] { InterceptRequest(this, popup, paused, sessionId); });
}

}  // namespace chromium_engine
