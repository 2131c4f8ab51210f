/*
 * Tells a browser's client and the renderer's handler about creation, messages and closing. Client
 * calls for a new browser are made directly on the calling thread, while renderer calls and
 * process messages travel as posted tasks. Those tasks hold references to the browser and the
 * copied data, so both outlive the call that posted them.
 */
#include "cef/BrowserEvents.h"

#include "Anvelle/Logger.h"
#include "cef/BrowserRegistry.h"

namespace cef_engine {

void AnnounceBrowserCreated(EngineThreadSet& threads, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> mainFrame, CefRefPtr<CefClient> client,
                            CefRefPtr<CefDictionaryValue> extraInfo) {
    if (client) {
        if (auto lifeSpan = client->GetLifeSpanHandler()) lifeSpan->OnAfterCreated(browser);
        if (auto frames = client->GetFrameHandler()) {
            frames->OnFrameCreated(browser, mainFrame);
            frames->OnFrameAttached(browser, mainFrame, false);
            frames->OnMainFrameChanged(browser, nullptr, mainFrame);
        }
    }
    // Copied before posting, so later changes to the caller's dictionary don't reach the renderer;
    // without extra info the handler gets null.
    CefRefPtr<CefDictionaryValue> extra = extraInfo ? extraInfo->Copy() : nullptr;
    threads.Post(TID_RENDERER, [&threads, browser, extra] {
        // The handler is looked up inside the task because RendererHandler belongs to the renderer
        // thread.
        if (auto handler = threads.RendererHandler()) handler->OnBrowserCreated(browser, extra);
    });
}

void DeliverProcessMessage(EngineThreadSet& threads, CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame, CefProcessId targetProcess,
                           CefRefPtr<CefProcessMessage> message) {
    // One copy is made at the time of sending, so the sender may change or reuse its message at
    // once.
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    if (targetProcess == PID_BROWSER) {
        threads.Post(TID_UI, [browser, frame, copy] {
            if (!browser->IsValid()) return;  // closed
            CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
            // The process id passed on names the sender, the opposite of the target: a message to
            // PID_BROWSER arrives as coming from PID_RENDERER.
            if (!client || !client->OnProcessMessageReceived(browser, frame, PID_RENDERER, copy))
                QX_LOG("WARNING: browser process did not handle the message %s.",
                       copy->GetName().c_str());
        });
    } else {
        threads.Post(TID_RENDERER, [&threads, browser, frame, copy] {
            CefRefPtr<CefRenderProcessHandler> handler = threads.RendererHandler();
            if (!handler || !handler->OnProcessMessageReceived(browser, frame, PID_BROWSER, copy))
                QX_LOG("WARNING: renderer did not handle the message %s.", copy->GetName().c_str());
        });
    }
}

bool ClientKeepsBrowserOpen(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                            bool force) {
    auto lifeSpan = client ? client->GetLifeSpanHandler() : nullptr;
    // The order of the tests matters: a forced close returns before DoClose is called, so the
    // client isn't asked and can't hold up a shutdown.
    if (force || !lifeSpan || !lifeSpan->DoClose(browser)) return false;
    QX_LOG("Browser %d stays open: the client handles its close.", browser->GetIdentifier());
    return true;
}

void WaitForBrowsersToClose(const std::function<bool()>& empty) {
    // Closing ends in UI tasks (the last unregisters the browser), each of which wakes this wait.
    WaitForProgress(empty, std::chrono::seconds(5), true);
    // Tested again because the wait also ends when its time runs out.
    if (!empty()) QX_LOG("WARNING: browsers still open at shutdown are dropped.");
}

}  // namespace cef_engine
