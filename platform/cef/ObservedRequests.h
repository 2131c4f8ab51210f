#pragma once
// Hosts outside the station whose requests and responses the client's resource-request
// handler sees as well (OnBeforeResourceLoad, OnResourceResponse, OnResourceLoadComplete):
// the healthcare applications the page shows in frames. An engine that lets such requests go
// to the network untouched by default (the Chromium engine) pauses those of these hosts, and
// only while the set is not empty; every other request passes through untouched. The built-in
// engine hands every request to the handler anyway. Any thread.

#include <functional>
#include <set>
#include <string>

// Replaces the set (host names, any letter case; a port, if given, is ignored).
void CefSetObservedRequestHosts(const std::set<std::string>& hosts);
std::set<std::string> CefGetObservedRequestHosts();  // lower case
bool CefIsObservedRequestHost(const std::string& host);

namespace cef_engine {
// The engine's hook for changes of the set (one listener; null removes it).
void SetObservedHostsListener(std::function<void()> listener);
}  // namespace cef_engine
