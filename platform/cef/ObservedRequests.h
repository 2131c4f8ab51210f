#pragma once
// Hosts outside the station whose requests and responses the client's resource-request
// handler sees as well (OnBeforeResourceLoad, OnResourceResponse, OnResourceLoadComplete):
// the healthcare applications the page shows in frames. The built-in engine hands every request
// to the handler anyway. An engine that lets such requests go to the network untouched by
// default (the Chromium engine) pauses only what the client needs of these hosts, and only
// while the set is not empty: their documents; their requests of the kinds that carry no body,
// as they start (OnBeforeResourceLoad, which may send them elsewhere); their background requests
// (XHR, fetch), which may carry an upload, only on the hosts the client says it redirects; of
// any other request, the client hears only the end of one the server refused with 401
// (OnResourceLoadComplete). Any thread.

#include <functional>
#include <set>
#include <string>

// Replaces the set (host names, any letter case; a port, if given, is ignored), and the hosts
// among them whose background requests the client may send elsewhere in OnBeforeResourceLoad.
void CefSetObservedRequestHosts(const std::set<std::string>& hosts,
                                const std::set<std::string>& redirected = {});
std::set<std::string> CefGetObservedRequestHosts();    // lower case
std::set<std::string> CefGetRedirectedRequestHosts();  // lower case, observed ones only
bool CefIsObservedRequestHost(const std::string& host);

namespace cef_engine {
// The engine's hook for changes of the set (one listener; null removes it).
void SetObservedHostsListener(std::function<void()> listener);
}  // namespace cef_engine
