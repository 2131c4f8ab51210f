#pragma once
// "app/webrtc2qxrtp": forwards the page's WebRTC signalling message to the robot unchanged.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class WebRTC2QxRTPController {
public:
    static constexpr const char* kBasePath = "app/webrtc2qxrtp";
    // Sends "webrtc2qxrtp " + the body (up to a zero byte) as message type 2002; {"success"}.
    Response Create(const Request& request) const;
};
