/*
 * Maps a scheme and domain pair to its factory, with one mutex around every access to the map.
 * Register lowers both parts of the key, and Find tries the exact host before the empty-domain
 * entry. Factories that leave the map are released only after the lock is gone.
 */
#include "cef/SchemeHandlerRegistry.h"

#include "cef/EngineUrl.h"

namespace cef_engine {

bool SchemeHandlerRegistry::Register(const std::string& scheme, const std::string& domain,
                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
    const Key key(LowerAscii(scheme), LowerAscii(domain));
    if (key.first.empty()) return false;
    // Declared before the lock guard because locals are destroyed in reverse order.
    CefRefPtr<CefSchemeHandlerFactory> replaced;  // released after the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_factories.find(key);
    if (it != m_factories.end()) replaced = std::move(it->second);
    if (factory)
        m_factories[key] = factory;
    else if (it != m_factories.end())
        m_factories.erase(it);
    return true;
}

CefRefPtr<CefSchemeHandlerFactory> SchemeHandlerRegistry::Find(const std::string& scheme,
                                                               const std::string& host) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_factories.find({scheme, host});
    if (it != m_factories.end()) return it->second;
    // With only ("app", "") registered, a lookup of ("app", "main") misses above and is answered
    // here.
    it = m_factories.find({scheme, ""});
    return it == m_factories.end() ? nullptr : it->second;
}

bool SchemeHandlerRegistry::HasHost(const std::string& scheme, const std::string& host) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_factories.count({scheme, LowerAscii(host)}) > 0;
}

std::vector<SchemeHandlerRegistry::Key> SchemeHandlerRegistry::Keys() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Key> keys;
    for (auto& [key, factory] : m_factories) keys.push_back(key);
    return keys;
}

SchemeHandlerRegistry::Map SchemeHandlerRegistry::TakeAll() {
    // Swapping leaves the map empty but usable, so later registrations still work.
    Map out;
    std::lock_guard<std::mutex> lock(m_mutex);
    out.swap(m_factories);
    return out;
}

}  // namespace cef_engine
