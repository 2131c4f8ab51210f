/*
 * Serves the media engine's picture, choosing between the full image and a thumbnail by whether
 * the query has "th".
 */
#include "apps/Wardmere/Controllers/MediaImageController.h"

#include <string>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Core/StationServices.h"

Response MediaImageController::Index(const Request& request) const {
    const auto params = request.params;
    const auto it = params.find("th");
    Farrowby& engine = m_services.GetFarrowby();
    if (it == params.end()) return Response(engine.GetMediaImage(), "image/bmp");
    // Text after the digits is ignored, so "12px" asks for thumbnail 12; a number too large for
    // int throws.
    return Response(engine.GetMediaImageThumbnail(std::stoi(it->second)), "image/bmp");
}
