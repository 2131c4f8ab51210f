/*
 * Serves one stroke image from disk, trying the Feb 2024 folder before the older one. The reply
 * starts as an empty PNG body and is filled only if the chosen file opens.
 */
#include "apps/Wardmere/Controllers/StrokeImagesController.h"

#include <fstream>
#include <iterator>

#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"

std::filesystem::path StrokeImagesController::GetStrokeImagesFeb2024Folder() {
    return QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false) / g_strokeImagesFolderFeb2024;
}

std::filesystem::path StrokeImagesController::GetStrokeImagesFolder() {
    return QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false) / g_strokeImagesFolder;
}

Response StrokeImagesController::Index(const Request& request) const {
    const auto params = request.params;
    Response reply(std::vector<std::uint8_t>(), "image/png");
    const auto it = params.find("image_name");
    // The check must precede the joins below, since appending an absolute path with operator/
    // would discard the folder.
    if (it == params.end() || !StrokeFileFind::IsPlainFileName(it->second)) return reply;

    const std::filesystem::path first = GetStrokeImagesFeb2024Folder() / it->second;
    std::error_code error;
    const bool inFirst = std::filesystem::exists(first, error);
    // These three errors just mean the file is not there, so the older folder is tried; another
    // error is thrown rather than taken for a missing picture.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory && error != std::errc::filename_too_long)
        throw std::filesystem::filesystem_error("exists", first, error);
    const std::filesystem::path chosen = inFirst ? first : GetStrokeImagesFolder() / it->second;

    std::ifstream in(chosen, std::ios::binary);
    if (in) reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return reply;
}
