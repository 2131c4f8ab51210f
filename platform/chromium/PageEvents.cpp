// The events of a browser's page (reader thread): each DevTools method the engine follows has
// its handler in one table, so what the station hears of a page is read in one place.

#include <map>
#include <string_view>

#include "Anvelle/Logger.h"
#include "Anvelle/PageLog.h"
#include "cef/ConsoleText.h"
#include "cef/EngineUrl.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/DocumentScript.h"
#include "chromium/MailtoLinks.h"
#include "chromium/PageCall.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {
namespace {

// One event of a browser's page, as its handler gets it.
struct PageEvent {
    ChromiumEngine& engine;
    CefRefPtr<ChromiumBrowser> browser;
    CefRefPtr<CefClient> client;
    const Json::Value& params;
    const std::string& sessionId;
};
using PageEventHandler = void (*)(const PageEvent&);

void OnBindingCalled(const PageEvent& e) {
    if (DocumentScript::Serve(&e.engine, e.browser, e.sessionId, e.params)) return;
    if (MailtoLinks::Serve(&e.engine, e.browser, e.sessionId, e.params)) return;
    PageCall::ServeBinding(&e.engine, e.browser, e.sessionId, e.params);
}

void OnContextCreated(const PageEvent& e) {
    e.engine.Contexts().OnEvent(e.sessionId, "Runtime.executionContextCreated", e.params);
    const Json::Value& aux = e.params["context"]["auxData"];
    if (!aux.get("isDefault", false).asBool()) return;
    auto frame = e.browser->FindFrame(aux["frameId"].asString());
    if (!frame) return;
    // Script asked for while the document had no context yet runs now, in order.
    for (const std::string& code : frame->SetExecutionContext(e.params["context"]["id"].asInt()))
        e.browser->RunScript(frame, code);
}

// A frame of this session whose document's context ended: script waits for the next one.
void ForgetContexts(const PageEvent& e, int contextId) {
    for (auto& frame : e.browser->Frames())
        if (frame->SessionId() == e.sessionId && !frame->OwnTarget())
            frame->ForgetExecutionContext(contextId);
}

void OnContextDestroyed(const PageEvent& e) {
    e.engine.Contexts().OnEvent(e.sessionId, "Runtime.executionContextDestroyed", e.params);
    const int id = e.params.get("executionContextId", 0).asInt();
    if (id != 0) ForgetContexts(e, id);
}

void OnContextsCleared(const PageEvent& e) {
    e.engine.Contexts().OnEvent(e.sessionId, "Runtime.executionContextsCleared", e.params);
    ForgetContexts(e, 0);
}

void OnFrameAttached(const PageEvent& e) {
    auto frame = e.browser->AddFrame(e.params["frameId"].asString(),
                                     e.params["parentFrameId"].asString(), e.sessionId);
    e.engine.Post(TID_UI, [browser = e.browser, frame, client = e.client] {
        if (auto handler = client ? client->GetFrameHandler() : nullptr) {
            handler->OnFrameCreated(browser, frame);
            handler->OnFrameAttached(browser, frame, false);
        }
    });
}

void OnFrameDetached(const PageEvent& e) {
    if (e.params["reason"].asString() == "swap") return;  // moved into a target of its own
    auto frame = e.browser->RemoveFrame(e.params["frameId"].asString());
    if (!frame) return;
    ChromiumEngine* engine = &e.engine;
    engine->Post(TID_RENDERER,
                 [engine, browser = e.browser, frame] { engine->ReleaseContext(browser, frame); });
    engine->Post(TID_UI, [browser = e.browser, frame, client = e.client] {
        if (auto handler = client ? client->GetFrameHandler() : nullptr)
            handler->OnFrameDetached(browser, frame);
        frame->Detach();
    });
}

void OnFrameNavigated(const PageEvent& e) {
    const Json::Value& info = e.params["frame"];
    CefRefPtr<ChromiumBrowser> browser = e.browser;
    auto frame = browser->FindFrame(info["id"].asString());
    if (!frame)
        frame = browser->AddFrame(info["id"].asString(), info["parentId"].asString(), e.sessionId);
    // An error page stands for the address that failed, as the engine layer reports it.
    const std::string url = info.isMember("unreachableUrl")
                                ? info["unreachableUrl"].asString()
                                : info["url"].asString() + info.get("urlFragment", "").asString();
    frame->SetUrl(url);
    frame->SetName(info.get("name", "").asString());
    std::string scheme, host;
    ChromiumEngine* engine = &e.engine;
    if (!cef_engine::SplitUrl(url, scheme, host) || scheme != "https" || !engine->IsAppHost(host)) {
        // A document the station did not serve (another site, data:, about:blank): the
        // frame's page functions end with the document that had them.
        engine->Post(TID_RENDERER,
                     [engine, browser, frame] { engine->ReleaseContext(browser, frame); });
    }
    browser->NavigationCommitted(frame->Id());
    if (frame->IsMain()) browser->SetHasDocument();
    engine->Post(TID_UI, [browser, frame, client = e.client, url] {
        if (!client || browser->Closed()) return;
        if (auto load = client->GetLoadHandler()) load->OnLoadStart(browser, frame, TT_EXPLICIT);
        if (frame->IsMain())
            if (auto display = client->GetDisplayHandler())
                display->OnAddressChange(browser, frame, url);
    });
}

void OnFrameRequestedNavigation(const PageEvent& e) {
    const std::string url = e.params["url"].asString();
    const std::string frameId = e.params["frameId"].asString();
    // One that replaces the frame's document comes before that document's beforeunload
    // question, which is then the navigation's (WindowClose.cpp).
    if (e.params.get("disposition", "currentTab").asString() == "currentTab")
        e.browser->NoteNavigation(frameId, url);
    // A frame of another site runs in a target of its own, whose session reports what it
    // asks of the page's main frame. Chromium blocks such a navigation without a user's
    // gesture; one to another origin is refused even with one, so that a framed page
    // cannot put another site in place of the station's page.
    CefRefPtr<ChromiumFrame> main = e.browser->MainFrame();
    if (e.sessionId != e.browser->SessionId() && frameId == e.browser->TargetId() &&
        cef_engine::OriginOf(url) !=
            cef_engine::OriginOf(main ? main->GetURL().ToString() : std::string()))
        e.browser->RefuseMainNavigation(url);
}

// Every navigation Chromium starts itself (the station's loads, reloads, history, a main-frame
// navigation another frame asked for) comes before the beforeunload question it causes.
void OnFrameStartedNavigating(const PageEvent& e) {
    if (e.params["navigationType"].asString() != "sameDocument")
        e.browser->NoteNavigation(e.params["frameId"].asString(), e.params["url"].asString());
}

void OnFrameStartedLoading(const PageEvent& e) {
    auto frame = e.browser->FindFrame(e.params["frameId"].asString());
    if (!frame || !frame->IsMain()) return;
    e.browser->SetLoading(true);
    e.engine.Post(TID_UI, [browser = e.browser, client = e.client] {
        if (auto load = client ? client->GetLoadHandler() : nullptr)
            if (!browser->Closed())
                load->OnLoadingStateChange(browser, true, browser->CanGoBack(),
                                           browser->CanGoForward());
    });
}

void OnFrameStoppedLoading(const PageEvent& e) {
    CefRefPtr<ChromiumBrowser> browser = e.browser;
    auto frame = browser->FindFrame(e.params["frameId"].asString());
    if (!frame) return;
    int status = 0, error = 0;
    std::string errorText, failedUrl;
    browser->TakeDocumentStatus(frame->Id(), status, error, errorText, failedUrl);
    if (frame->IsMain()) {
        // The history buttons follow the main frame's loads.
        e.engine.Pipe().Send("Page.getNavigationHistory", Json::Value(), browser->SessionId(),
                             [browser](const Json::Value& r, const std::string& failure) {
                                 if (!failure.empty()) return;
                                 const int index = r["currentIndex"].asInt();
                                 browser->SetHistory(
                                     index > 0, index + 1 < static_cast<int>(r["entries"].size()));
                             });
    }
    const bool isMain = frame->IsMain();
    e.engine.Post(
        TID_UI, [browser, frame, client = e.client, status, error, errorText, failedUrl, isMain] {
            if (isMain) browser->SetLoading(false);
            auto load = client ? client->GetLoadHandler() : nullptr;
            if (!load || browser->Closed()) return;
            if (error != 0)
                load->OnLoadError(browser, frame, static_cast<cef_errorcode_t>(error), errorText,
                                  failedUrl.empty() ? frame->GetURL() : CefString(failedUrl));
            else
                load->OnLoadEnd(browser, frame, status == 0 ? 200 : status);
            if (isMain)
                load->OnLoadingStateChange(browser, false, browser->CanGoBack(),
                                           browser->CanGoForward());
        });
}

void OnTargetCrashed(const PageEvent& e) {
    CefRefPtr<ChromiumBrowser> browser = e.browser;
    ChromiumEngine* engine = &e.engine;
    engine->Log("ERROR: the renderer of browser " + std::to_string(browser->GetIdentifier()) +
                " crashed.");
    for (auto& frame : browser->Frames())
        engine->Post(TID_RENDERER,
                     [engine, browser, frame] { engine->ReleaseContext(browser, frame); });
    engine->Post(TID_UI, [browser, client = e.client] {
        browser->SetLoading(false);
        if (auto handler = client ? client->GetRequestHandler() : nullptr)
            if (!browser->Closed())
                handler->OnRenderProcessTerminated(browser, TS_PROCESS_CRASHED, -1,
                                                   "the renderer crashed");
    });
}

// Console text and script errors are a page's own words, which may carry whatever it holds
// (tokens, addresses with their queries, patient data): only the station's own documents' go
// into the log; another document's (a framed application, any other site) are only counted.
// Either way they are page-caused lines, bounded as one (Anvelle/PageLog.h).
constexpr Anvelle::PageLineKind kConsole{"console", 20, true};
constexpr Anvelle::PageLineKind kScriptError{"script error", 10, true};
constexpr Anvelle::PageLineKind kOtherConsole{"console of another document"};
constexpr Anvelle::PageLineKind kOtherScriptError{"script error of another document"};

// True for a document of the station's own; else `other` names where the words came from.
bool FromStationDocument(const PageEvent& e, int contextId, std::string& other) {
    CallingContext caller;
    if (!e.engine.Contexts().Find(e.sessionId, contextId, caller)) {
        other = "a document the engine does not know";
        return false;
    }
    CefRefPtr<ChromiumFrame> frame = e.browser->FindFrame(caller.frameId);
    if (frame && DocumentScript::IsStationDocument(&e.engine, caller, frame)) return true;
    other = "a document of " + os::LoggableUrl(caller.origin);
    return false;
}

// Where in the page the words come from: the script's address and line, when Chromium names it.
std::string SourceOf(const Json::Value& url, const Json::Value& line) {
    if (!url.isString() || url.asString().empty()) return {};
    return " (" + os::LoggableUrl(url.asString()) + ":" + std::to_string(line.asInt() + 1) + ")";
}

void OnConsoleMessage(const PageEvent& e) {
    std::string other;
    if (!FromStationDocument(e, e.params["executionContextId"].asInt(), other)) {
        QX_LOG_FROM_PAGE(kOtherConsole, "Console text of " + other + " is not logged.");
        return;
    }
    std::string text;
    for (auto& arg : e.params["args"]) {
        if (text.size() > cef_engine::kConsoleTextMax) break;  // cut below; no more copies
        text += (text.empty() ? "" : " ") + (arg.isMember("value")
                                                 ? arg["value"].asString()
                                                 : arg.get("description", "").asString());
    }
    text = cef_engine::BoundedConsoleText(text);
    const Json::Value& top = e.params["stackTrace"]["callFrames"][0];
    const std::string source = os::LoggableUrl(top["url"].asString());
    const int line = top["lineNumber"].asInt() + 1;
    const std::string type = e.params["type"].asString();
    const cef_log_severity_t level = type == "error"     ? LOGSEVERITY_ERROR
                                     : type == "warning" ? LOGSEVERITY_WARNING
                                                         : LOGSEVERITY_INFO;
    e.engine.Post(TID_UI, [browser = e.browser, client = e.client, text, level, source, line] {
        // The display handler logs the message itself; the engine logs it only when there is
        // none, so each message is logged once.
        auto display = client ? client->GetDisplayHandler() : nullptr;
        if (display)
            display->OnConsoleMessage(browser, level, text, source, line);
        else
            QX_LOG_FROM_PAGE(kConsole, "Page console: " + text);
    });
}

void OnExceptionThrown(const PageEvent& e) {
    const Json::Value& details = e.params["exceptionDetails"];
    std::string other;
    if (!FromStationDocument(e, details["executionContextId"].asInt(), other)) {
        QX_LOG_FROM_PAGE(kOtherScriptError, "A script error of " + other + " is not logged.");
        return;
    }
    const std::string text =
        details.get("exception", Json::Value()).get("description", details["text"]).asString();
    QX_LOG_FROM_PAGE(kScriptError, "Page script error: " + cef_engine::BoundedConsoleText(text) +
                                       SourceOf(details["url"], details["lineNumber"]));
}

void OnDialogOpening(const PageEvent& e) {
    // A document asks before it unloads: for a navigation, or a window close (WindowClose.cpp).
    if (e.params["type"].asString() == "beforeunload")
        return e.engine.OnBeforeUnload(e.browser, e.sessionId, e.params);
    // Any other page dialog would block the page for good in a station without a user at it.
    Json::Value answer;
    answer["accept"] = false;
    e.engine.Pipe().Send("Page.handleJavaScriptDialog", answer, e.sessionId);
}

void OnDomContentLoaded(const PageEvent& e) {
    // The window title follows the document's.
    Json::Value title;
    title["expression"] = "document.title";
    title["returnByValue"] = true;
    ChromiumEngine* engine = &e.engine;
    engine->Pipe().Send("Runtime.evaluate", title, e.sessionId,
                        [engine, browser = e.browser, client = e.client](const Json::Value& r,
                                                                         const std::string& error) {
                            if (!error.empty()) return;
                            const std::string text = r["result"].get("value", "").asString();
                            engine->Post(TID_UI, [browser, client, text] {
                                if (auto display = client ? client->GetDisplayHandler() : nullptr)
                                    if (!browser->Closed()) display->OnTitleChange(browser, text);
                                browser->PageReady();
                            });
                        });
}

const std::map<std::string_view, PageEventHandler>& PageEventHandlers() {
    static const std::map<std::string_view, PageEventHandler> handlers = {
        {"Runtime.bindingCalled", OnBindingCalled},
        {"Runtime.executionContextCreated", OnContextCreated},
        {"Runtime.executionContextDestroyed", OnContextDestroyed},
        {"Runtime.executionContextsCleared", OnContextsCleared},
        {"Runtime.consoleAPICalled", OnConsoleMessage},
        {"Runtime.exceptionThrown", OnExceptionThrown},
        {"Page.frameAttached", OnFrameAttached},
        {"Page.frameDetached", OnFrameDetached},
        {"Page.frameNavigated", OnFrameNavigated},
        {"Page.frameRequestedNavigation", OnFrameRequestedNavigation},
        {"Page.frameStartedNavigating", OnFrameStartedNavigating},
        {"Page.frameStartedLoading", OnFrameStartedLoading},
        {"Page.frameStoppedLoading", OnFrameStoppedLoading},
        {"Page.javascriptDialogOpening", OnDialogOpening},
        {"Page.domContentEventFired", OnDomContentLoaded},
        {"Inspector.targetCrashed", OnTargetCrashed},
    };
    return handlers;
}

}  // namespace

void ChromiumEngine::OnPageEvent(CefRefPtr<ChromiumBrowser> browser, const std::string& method,
                                 const Json::Value& params, const std::string& sessionId) {
    const auto& handlers = PageEventHandlers();
    const auto handler = handlers.find(method);
    if (handler == handlers.end()) return;
    handler->second(PageEvent{*this, browser, browser->GetClient(), params, sessionId});
}

}  // namespace chromium_engine
