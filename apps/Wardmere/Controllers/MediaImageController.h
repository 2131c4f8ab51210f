#pragma once
// "app/imageDisplay": the media engine's current media image, or a thumbnail of it, as BMP.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class MediaImageController {
public:
    explicit MediaImageController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/imageDisplay";
    // Without "th": the image; with it (decimal, read as std::stoi reads): the thumbnail for
    // that number. "image/bmp", also when empty. A "th" without digits fails the request.
    Response Index(const Request& request) const;

private:
    StationServices& m_services;
};
