#pragma once
// "app/sip-user-settings": whether the signed-in user may invite external guests.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class SipUserSettingsController {
public:
    static constexpr const char* kBasePath = "app/sip-user-settings";
    // {"externalGuest"}: false before the user's SIP settings arrived.
    Response Index(const Request& request) const;
};
