// The DevTools events of the whole engine and of its sessions (reader thread).

#include "chromium/ChromiumEngine.h"

#include <map>
#include <string_view>

#include "chromium/AuthExtension.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/PageCall.h"
#include "win32/Window.h"

namespace chromium_engine {

namespace {

// A session's event that the browser's client answers.
using AnsweredEvent = void (*)(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                               const Json::Value& params, const std::string& sessionId);

const std::map<std::string_view, AnsweredEvent>& AnsweredEvents() {
    static const std::map<std::string_view, AnsweredEvent> events = {
        {"Security.certificateError", AnswerCertificateError},
    };
    return events;
}

}  // namespace

void ChromiumEngine::OnEvent(const std::string& method, const Json::Value& params,
                             const std::string& sessionId) {
    if (method == "Target.attachedToTarget") return OnAttached(params, sessionId);
    if (method == "Target.detachedFromTarget") return OnDetached(params);
    if (method == "Runtime.bindingCalled" && m_auth->OnBinding(sessionId, params)) return;
    if (method.rfind("Browser.download", 0) == 0) return OnDownloadEvent(this, method, params);
    if (method == "Page.windowOpen") return NoteWindowOpen(sessionId, params);
    if (method == "Fetch.requestPaused" && TakeRefusedPopupRequest(params, sessionId)) return;
    CefRefPtr<ChromiumBrowser> browser = BrowserBySession(sessionId);
    if (!browser) return;
    const auto answered = AnsweredEvents().find(method);
    if (answered != AnsweredEvents().end())
        return answered->second(this, browser, params, sessionId);
    if (method == "Fetch.requestPaused") return OnRequestPaused(browser, params, sessionId);
    if (browser->PendingOpener()) return;             // not the station's page yet
    OnPageEvent(browser, method, params, sessionId);  // PageEvents.cpp
}

void ChromiumEngine::OnDetached(const Json::Value& params) {
    const std::string detached = params["sessionId"].asString();
    m_auth->Detached(detached);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openedWindows.erase(detached);
        m_refusedPopups.erase(detached);
    }
    m_executionContexts.DropSession(detached);
    m_waiting.WorkerDetached(detached);
    CefRefPtr<ChromiumBrowser> browser = BrowserBySession(detached);
    if (browser && detached == browser->SessionId() && !browser->Closed()) {
        OnPageGone(browser);  // its window was closed on Chromium's side
    } else if (browser && detached != browser->SessionId()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.erase(detached);  // a frame of another site went with its document
    }
}

void ChromiumEngine::OnRequestPaused(CefRefPtr<ChromiumBrowser> browser, const Json::Value& params,
                                     const std::string& sessionId) {
    if (PageCall::IsCall(params["request"]["url"].asString())) {
        // A page function call goes straight to the renderer thread: the page waits on it.
        InterceptRequest(this, browser, params, sessionId);
        return;
    }
    Json::Value copy = params;
    if (!Post(TID_IO, [this, browser, copy, sessionId] {
            InterceptRequest(this, browser, copy, sessionId);
        })) {
        Json::Value fail;
        fail["requestId"] = params["requestId"];
        fail["errorReason"] = "Aborted";
        m_pipe.Send("Fetch.failRequest", fail, sessionId);
    }
}

void ChromiumEngine::OnAttached(const Json::Value& params, const std::string& parentSession) {
    const Json::Value& info = params["targetInfo"];
    const std::string type = info["type"].asString();
    const std::string sessionId = params["sessionId"].asString();
    const std::string targetId = info["targetId"].asString();
    if (parentSession.empty() && m_auth->Attach(params)) return;
    if (type == "page" && parentSession.empty()) {
        if (!info.get("openerId", "").asString().empty()) return OnPopup(info, sessionId);
        // A page we opened: its attachment may come before the reply to Target.createTarget,
        // so it waits here, paused, for CreateBrowserOnUi to claim it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_attachedPages[targetId] = sessionId;
        m_attachedCv.notify_all();
        return;
    }
    CefRefPtr<ChromiumBrowser> browser = BrowserBySession(parentSession);
    if (browser && type == "iframe") {
        // A frame of another site runs in its own target: it joins its page's browser.
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sessions[sessionId] = browser;
        }
        // The frame's id is its target's; it may be reported by its parent only later.
        browser->AddFrame(targetId, browser->TargetId(), sessionId)->SetSession(sessionId, true);
        SetUpSession(sessionId, false, browser->GetClient());
        return;
    }
    if (PageCall::AdoptSlotWorker(this, params, parentSession)) return;
    // Workers and anything else run as they would without us.
    m_pipe.Send("Runtime.runIfWaitingForDebugger", Json::Value(), sessionId);
}

}  // namespace chromium_engine
