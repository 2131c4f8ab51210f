#pragma once
// "app/video/get-should-autorecord": whether the media engine records the remote video itself.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class VideoGetAutoRecordSettingController {
public:
    explicit VideoGetAutoRecordSettingController(StationServices& services)
        : m_services(services) {}
    static constexpr const char* kBasePath = "app/video/get-should-autorecord";
    Response Index(const Request& request) const;  // {"shouldAutoRecordRemoteVideo"}

private:
    StationServices& m_services;
};
