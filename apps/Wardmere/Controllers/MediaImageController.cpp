#include "apps/Wardmere/Controllers/MediaImageController.h"

#include <string>

#include "apps/Wardmere/Shell/WardmereApp.h"

Response MediaImageController::Index(const Request& request) const {
    const auto params = request.params;
    const auto it = params.find("th");
    Farrowby& engine = theApp.GetFarrowby();
    if (it == params.end()) return Response(engine.GetMediaImage(), "image/bmp");
    return Response(engine.GetMediaImageThumbnail(std::stoi(it->second)), "image/bmp");
}
