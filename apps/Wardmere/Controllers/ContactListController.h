#pragma once
// "app/contact_list": presence subscriptions of the contact list.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class ContactListController {
public:
    static constexpr const char* kBasePath = "app/contact_list";
    static void DeclareRoutes(ControllerRoute<ContactListController>& routes) {
        routes.CustomMethod("subscribe_to_contacts_status", "POST",
                            &ContactListController::SubscribeToContactsStatus);
    }
    // Body {"endpoints": [{"sipUri"}, ...]}: subscribes each on the contact-list window (UI
    // thread); {"endpoints": {uri: result}}, null when nothing was subscribed, false when there
    // is no contact-list window.
    Response SubscribeToContactsStatus(const Request& request) const;
};
