/*
 * Keeps the observed hosts and their redirected subset as process-wide sets behind one mutex.
 * Names go through HostOnly both when stored and when looked up, so the two sides compare alike.
 * Storing sets that differ from the current ones calls the single listener, which gets no
 * arguments and can read the new state through the getters.
 */
#include "cef/ObservedRequests.h"

#include <mutex>

#include "cef/EngineUrl.h"

namespace {
std::mutex g_mutex;
std::set<std::string> g_hosts;
std::set<std::string> g_redirected;
std::function<void()> g_listener;

std::string HostOnly(const std::string& host) {
    std::string lower = cef_engine::LowerAscii(host);
    // "Example.org:8443" becomes "example.org"; a name starting with '[' skips the cut, since an
    // IPv6 literal has colons of its own.
    if (!lower.empty() && lower.front() != '[') lower = lower.substr(0, lower.find(':'));
    return lower;
}
}  // namespace

void CefSetObservedRequestHosts(const std::set<std::string>& hosts,
                                const std::set<std::string>& redirected) {
    std::set<std::string> lower, lowerRedirected;
    for (const std::string& host : hosts)
        if (!host.empty()) lower.insert(HostOnly(host));
    for (const std::string& host : redirected)
        if (lower.count(HostOnly(host))) lowerRedirected.insert(HostOnly(host));
    std::function<void()> listener;
    {
        std::lock_guard lock(g_mutex);
        if (lower == g_hosts && lowerRedirected == g_redirected) return;
        g_hosts = std::move(lower);
        g_redirected = std::move(lowerRedirected);
        listener = g_listener;
    }
    // Runs after the lock is released: a listener that calls a getter would otherwise lock g_mutex
    // twice on one thread.
    if (listener) listener();
}

std::set<std::string> CefGetObservedRequestHosts() {
    std::lock_guard lock(g_mutex);
    return g_hosts;
}

std::set<std::string> CefGetRedirectedRequestHosts() {
    std::lock_guard lock(g_mutex);
    return g_redirected;
}

bool CefIsObservedRequestHost(const std::string& host) {
    std::lock_guard lock(g_mutex);
    return g_hosts.count(HostOnly(host)) != 0;
}

namespace cef_engine {
void SetObservedHostsListener(std::function<void()> listener) {
    std::lock_guard lock(g_mutex);
    g_listener = std::move(listener);
}
}  // namespace cef_engine
