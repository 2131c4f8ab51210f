#pragma once
// A frame of a browser as both engines keep it: its identity, address, name and the script
// context of its current document. A frame holds its browser by plain pointer until Detach
// (the browser outlives its attached frames); a frame kept beyond that reports itself invalid
// and drops what is sent through it. Any thread unless noted.
//
// Browser is the engine's browser class (Engine()->Threads() reaches its thread set);
// ContextType the engine's DocumentContext.

#include <atomic>
#include <mutex>
#include <string>

#include "Anvelle/Logger.h"
#include "cef/BrowserEvents.h"
#include "cef/CefBrowser.h"
#include "cef/CefTask.h"

namespace cef_engine {

template <class Browser, class ContextType>
class EngineFrame : public CefFrame {
public:
    EngineFrame(Browser* browser, std::string id, std::string name, bool isMain,
                CefRefPtr<CefFrame> parent)
        : m_browser(browser),
          m_id(std::move(id)),
          m_name(std::move(name)),
          m_isMain(isMain),
          m_parent(parent) {}

    bool IsValid() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_browser != nullptr;
    }
    bool IsMain() override { return m_isMain; }
    bool IsFocused() override { return m_isMain; }
    CefString GetName() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_name;
    }
    CefString GetIdentifier() override { return m_id; }
    CefRefPtr<CefFrame> GetParent() override { return m_parent; }
    CefString GetURL() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_url;
    }
    CefRefPtr<CefBrowser> GetBrowser() override { return AttachedBrowser(); }
    // The renderer's view: null off the renderer thread.
    CefRefPtr<CefV8Context> GetV8Context() override {
        if (!CefCurrentlyOn(TID_RENDERER)) return nullptr;
        return Context();
    }
    void SendProcessMessage(CefProcessId targetProcess,
                            CefRefPtr<CefProcessMessage> message) override {
        CefRefPtr<Browser> browser = AttachedBrowser();
        if (!message) {
            QX_LOG("WARNING: process message dropped: no message.");
            return;
        }
        if (!browser) {
            // A frame kept past its browser's close may be sent to many times a second: said
            // once.
            if (!m_dropLogged.exchange(true))
                QX_LOG(
                    "WARNING: process messages to a frame whose browser has closed are dropped.");
            return;
        }
        DeliverProcessMessage(browser->Engine()->Threads(), browser, this, targetProcess, message);
    }

    // Engine side.
    const std::string& Id() const { return m_id; }
    void SetUrl(const std::string& url) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_url = url;
    }
    void SetName(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_name = name;
    }
    CefRefPtr<ContextType> Context() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_context;
    }
    void SetContext(CefRefPtr<ContextType> context) {  // renderer thread
        std::lock_guard<std::mutex> lock(m_mutex);
        m_context = context;
    }
    // The browser has closed: the frame no longer reaches it.
    void Detach() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_browser = nullptr;
    }

protected:
    // The browser while the frame is attached, else null.
    CefRefPtr<Browser> AttachedBrowser() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_browser;
    }

    std::mutex m_mutex;  // guards what changes, here and in the engine's own frame class
    Browser* m_browser;  // cleared by Detach
    const std::string m_id;
    std::string m_name;
    const bool m_isMain;
    const CefRefPtr<CefFrame> m_parent;
    std::string m_url;
    CefRefPtr<ContextType> m_context;
    std::atomic<bool> m_dropLogged{false};
};

}  // namespace cef_engine
