/*
 * Forwards scripts and events to the application's page and reads or changes its address through
 * the primary browser. Each address call looks the browser up afresh, so one that appears later is
 * picked up.
 */
#include "apps/Wardmere/Contacts/ContactListPage.h"

#include <json/json.h>

#include "Kestwin/CefSimpleHandler.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"

bool ContactListPage::RunScript(const std::string& script) {
    return ExecuteJavascript(script);
}

bool ContactListPage::RaiseEvent(const std::string& path, const Json::Value& value) {
    return EventHandler::InvokeEvent(path, value);
}

bool ContactListPage::RaiseEvent(const std::string& path) {
    return EventHandler::InvokeEvent(path);
}

std::string ContactListPage::CurrentUrl() {
    // Browser and main frame may both be missing; the result is then empty, which
    // LoadMyConnectionsPage takes as no page yet.
    CefRefPtr<CefBrowser> browser = GetGlobalPrimaryBrowser();
    CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
    return frame ? frame->GetURL().ToString() : std::string();
}

bool ContactListPage::LoadUrl(const std::string& url) {
    CefRefPtr<CefBrowser> browser = GetGlobalPrimaryBrowser();
    CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
    if (!frame) return false;
    frame->LoadURL(url);
    return true;
}

std::shared_ptr<ContactListPage> ContactListPage::Primary() {
    // Created on first use and shared by all callers for the life of the process.
    static const auto page = std::make_shared<ContactListPage>();
    return page;
}
