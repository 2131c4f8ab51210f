#pragma once
// Where the contact list, the robot-connect panel and the connection messages talk to the
// page: scripts run in the main page and page events raised in it. The default goes to the
// primary browser (ExecuteJavascript, EventHandler::InvokeEvent); tests hand the windows a
// recording one.
//
// Threads: UI thread.

#include <memory>
#include <string>

namespace Json {
class Value;
}

class ContactListPage {
public:
    virtual ~ContactListPage() = default;
    // False when there is no page to run it in.
    virtual bool RunScript(const std::string& script);
    virtual bool RaiseEvent(const std::string& path, const Json::Value& value);
    virtual bool RaiseEvent(const std::string& path);  // an event without a value
    // The main page's current address and a navigation of it (the contact list's page).
    virtual std::string CurrentUrl();
    virtual bool LoadUrl(const std::string& url);

    // The primary browser's page.
    static std::shared_ptr<ContactListPage> Primary();
};
