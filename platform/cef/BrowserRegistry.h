#pragma once
// The open browsers of an engine, by identifier, from their creation until their close
// sequence ends (any thread). Browser is the engine's browser class: it has GetIdentifier,
// DoCloseOnUi(bool force) and Frames(), whose frames have Detach().

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "cef/CefBase.h"

namespace cef_engine {

// At shutdown (UI thread): waits, with the UI loop running, until empty() holds (every close
// sequence has ended) or five seconds passed; logs the browsers that are dropped then.
void WaitForBrowsersToClose(const std::function<bool()>& empty);

template <class Browser>
class BrowserRegistry {
public:
    // Browser identifiers start at 1 and are never reused within the process's engine.
    int TakeId() { return m_nextId++; }

    void Add(CefRefPtr<Browser> browser) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_browsers[browser->GetIdentifier()] = browser;
    }

    CefRefPtr<Browser> Find(int id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_browsers.find(id);
        return it == m_browsers.end() ? nullptr : it->second;
    }

    // False when the browser was not registered (any more).
    bool Remove(int id) {
        CefRefPtr<Browser> browser;  // released after the lock: its destructor may take locks
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_browsers.find(id);
        if (it == m_browsers.end()) return false;
        browser = std::move(it->second);
        m_browsers.erase(it);
        return true;
    }

    std::vector<CefRefPtr<Browser>> All() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<CefRefPtr<Browser>> out;
        for (auto& [id, browser] : m_browsers) out.push_back(browser);
        return out;
    }

    bool Empty() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_browsers.empty();
    }

    // At shutdown (UI thread): every open browser gets a forced close, whose handlers see the
    // usual close sequence; the wait ends when the last has unregistered.
    void CloseAll() {
        for (auto& browser : All()) browser->DoCloseOnUi(true);
        WaitForBrowsersToClose([this] { return Empty(); });
    }

    // After the engine's threads stopped: forgets the browsers left and detaches their frames.
    void DropAll() {
        std::map<int, CefRefPtr<Browser>> browsers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            browsers.swap(m_browsers);
        }
        for (auto& [id, browser] : browsers)
            for (auto& frame : browser->Frames()) frame->Detach();
    }

private:
    std::atomic<int> m_nextId{1};
    std::mutex m_mutex;  // guards the map
    std::map<int, CefRefPtr<Browser>> m_browsers;
};

}  // namespace cef_engine
