// The browser's bookkeeping of navigations: which are pending (for the beforeunload questions
// they cause, WindowClose.cpp) and which of the page's the station refuses.

#include "cef/EngineUrl.h"
#include "chromium/ChromiumEngine.h"

namespace chromium_engine {

using cef_engine::SameDocument;
using cef_engine::WithoutFragment;

void ChromiumBrowser::RefuseMainNavigation(const std::string& url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusedMainNavigations[WithoutFragment(url)] = cef_engine::Clock::now();
}

bool ChromiumBrowser::TakeRefusedMainNavigation(const std::string& url) {
    const bool refused = IsRefusedMainNavigation(url);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusedMainNavigations.erase(WithoutFragment(url));
    return refused;
}

bool ChromiumBrowser::IsRefusedMainNavigation(const std::string& url) {
    const auto now = cef_engine::Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_refusedMainNavigations,
                  [now](const auto& entry) { return now - entry.second >= kRefusalSpan; });
    return m_refusedMainNavigations.count(WithoutFragment(url)) > 0;
}

void ChromiumBrowser::NoteNavigation(const std::string& frameId, const std::string& url, bool own) {
    // A change of the fragment keeps the document, which asks nothing before it.
    if (CefRefPtr<ChromiumFrame> frame = FindFrame(frameId);
        frame && !url.empty() && SameDocument(frame->GetURL().ToString(), url))
        return;
    const auto now = cef_engine::Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Chromium announces the station's own navigation too, after the station noted it: it
    // stays the station's.
    const auto noted = m_unloading.find(frameId);
    if (noted != m_unloading.end() && noted->second.first.own &&
        now - noted->second.second < kUnloadingSpan)
        own = true;
    m_unloading[frameId] = {Unloading{frameId, url, own}, now};
}

void ChromiumBrowser::NavigationCommitted(const std::string& frameId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (frameId == m_targetId)
        m_unloading.clear();  // the page's documents are all new
    else
        m_unloading.erase(frameId);
}

std::optional<ChromiumBrowser::Unloading> ChromiumBrowser::NavigationUnloading(
    const std::string& frameId) {
    const auto now = cef_engine::Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_unloading,
                  [now](const auto& entry) { return now - entry.second.second >= kUnloadingSpan; });
    // The frame's own navigation, else an ancestor's; a frame the browser does not know is
    // unloaded only by the page's.
    for (std::string id = frameId; !id.empty();) {
        if (const auto pending = m_unloading.find(id); pending != m_unloading.end()) {
            if (!pending->second.first.asked.insert(frameId).second) {
                m_unloading.erase(pending);  // Chromium asks each document once
                return std::nullopt;
            }
            return pending->second.first;
        }
        const auto frame = m_frames.find(id);
        CefRefPtr<CefFrame> parent = frame != m_frames.end() ? frame->second->GetParent() : nullptr;
        id = parent             ? parent->GetIdentifier().ToString()
             : id != m_targetId ? m_targetId
                                : std::string();
    }
    return std::nullopt;
}

}  // namespace chromium_engine
