#pragma once
// "app/strokeImages": one picture of the stroke image set as PNG bytes.

#include <filesystem>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StrokeImagesController {
public:
    static constexpr const char* kBasePath = "app/strokeImages";
    // Query "image_name", a plain file name: the file from the Feb 2024 folder when it is there,
    // else from the older folder; an empty "image/png" body when there is none.
    Response Index(const Request& request) const;

    static std::filesystem::path GetStrokeImagesFeb2024Folder();
    static std::filesystem::path GetStrokeImagesFolder();
};
