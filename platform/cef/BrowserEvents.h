#pragma once
// What every engine tells the client and the renderer's handler about a browser's life, in
// the order and on the threads the engine layer promises.

#include "cef/CefClient.h"
#include "cef/EngineThreadSet.h"

namespace cef_engine {

// A new browser (UI thread): OnAfterCreated; its main frame created, attached and made the
// main frame; then, on the renderer thread, OnBrowserCreated with a copy of the extra info.
void AnnounceBrowserCreated(EngineThreadSet& threads, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> mainFrame, CefRefPtr<CefClient> client,
                            CefRefPtr<CefDictionaryValue> extraInfo);

// A frame's process message, copied: to PID_BROWSER the client gets it on the UI thread (not
// after the browser closed); otherwise the renderer's handler on the renderer thread.
// Unhandled messages are logged.
void DeliverProcessMessage(EngineThreadSet& threads, CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame, CefProcessId targetProcess,
                           CefRefPtr<CefProcessMessage> message);

// The client decides (UI thread): true when the browser stays open because the client's
// DoClose took the close over (never for a forced close).
bool ClientKeepsBrowserOpen(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser, bool force);

// The end of a close sequence (UI thread): OnBeforeClose, then OnFrameDetached for each frame.
template <class FrameList>
void AnnounceBrowserClosed(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                           const FrameList& frames) {
    if (auto lifeSpan = client ? client->GetLifeSpanHandler() : nullptr)
        lifeSpan->OnBeforeClose(browser);
    if (auto handler = client ? client->GetFrameHandler() : nullptr)
        for (auto& frame : frames) handler->OnFrameDetached(browser, frame);
}

}  // namespace cef_engine
