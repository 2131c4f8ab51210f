/*
 * Builds the callbacks through which session commands reach the contact list window, the last
 * outbound connection and the connect action. The window is fetched anew at each call and never
 * kept, so links made before it exists, or used after it is gone, answer false instead of holding
 * a stale pointer. The action links move into the callback that ends a session.
 */
#include "apps/Wardmere/Session/ContactListSessionLinks.h"

#include <utility>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Session/AppActions.h"

StationSessionEnvironment::Links MakeStationSessionLinks(AppActionLinks actions) {
    StationSessionEnvironment::Links links;
    links.hasContactList = [] { return GetContactListWindow() != nullptr; };
    links.createSipUriFromLocationId = [](std::int64_t id, std::string& uri) {
        ContactListWindow* window = GetContactListWindow();
        // Without a window the right side is not evaluated, so the caller's uri stays as it was;
        // the look-ups below behave alike.
        return window && window->CreateSipUriFromLocationId(id, uri);
    };
    links.getFriendlyNameFromLocationId = [](std::int64_t id, std::string& name) {
        ContactListWindow* window = GetContactListWindow();
        return window && window->GetFriendlyNameFromLocationId(id, name);
    };
    links.createSipUriFromSerialNumber = [](const std::string& serial, std::string& uri) {
        ContactListWindow* window = GetContactListWindow();
        return window && window->CreateSipUriFromSerialNumber(serial, uri);
    };
    links.getFriendlyNameFromSerialNumber = [](const std::string& serial, std::string& name) {
        ContactListWindow* window = GetContactListWindow();
        return window && window->GetFriendlyNameFromSerialNumber(serial, name);
    };
    links.subscribeToContactStatus = [](const std::string& sipUri) {
        ContactListWindow* window = GetContactListWindow();
        return window && window->SubscribeToContactStatus(sipUri);
    };
    links.lastOutboundConnection = [] { return LastOutboundConnection::Copy(); };
    links.endRunningSession = [actions = std::move(actions)] {
        // The inner lambda takes its own copy of the actions, so the request does not depend on
        // this callback's lifetime. A refused request is only logged, as the link returns nothing.
        if (!UiDispatcher::Run(
                [actions] { AppActions::OnConnectToEndpoint(actions, false, false); }))
            QX_LOG(
                "%s",
                "ERROR: the running session could not be ended: the UI thread did not take the request.");
    };
    return links;
}
