#pragma once
// "app/contact_list": presence subscriptions of the contact list.

#include <memory>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class SessionEnvironment;

class ContactListController {
public:
    static constexpr const char* kBasePath = "app/contact_list";
    // environment: the session commands', which reaches the contact-list window.
    explicit ContactListController(std::shared_ptr<SessionEnvironment> environment)
        : m_environment(std::move(environment)) {}
    static void DeclareRoutes(ControllerRoute<ContactListController>& routes) {
        routes.CustomMethod("subscribe_to_contacts_status", "POST",
                            &ContactListController::SubscribeToContactsStatus);
    }
    // Body {"endpoints": [{"sipUri"}, ...]}: subscribes each on the contact-list window (UI
    // thread); {"endpoints": {uri: result}}, null when nothing was subscribed, false when there
    // is no contact-list window.
    Response SubscribeToContactsStatus(const Request& request) const;

private:
    std::shared_ptr<SessionEnvironment> m_environment;
};
