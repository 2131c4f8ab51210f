#include "apps/Wardmere/Controllers/OsFileController.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Cindral/ShellExecuteUtils.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Session/MediaFolders.h"
#include "cef/CefResourceHandler.h"
#include "win32/Constants.h"

Response OsFileController::OpenFile(const Request& request) const {
    bool opened = false;
    try {
        const std::string encoded =
            JsonReads::StrictText(JsonReads::Member(request.GetJsonBody(), "filePath"));
        const std::string path = CefURIDecode(encoded, false, UU_NORMAL | UU_SPACES).ToString();
        // The page names the file; the shell would run anything it is given (programs,
        // scripts, shares, addresses), so only the station's own media files are opened.
        const std::filesystem::path file =
            MediaFolders::ResolveMediaFile(path, m_services.GetFarrowby());
        std::error_code error;
        const auto mode = std::filesystem::status(file, error).permissions();
        const bool executable =
            (mode & (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                     std::filesystem::perms::others_exec)) != std::filesystem::perms::none;
        if (file.empty() || !MediaFolders::IsOpenableType(file)) {
            QX_LOG(
                "%s",
                "OsFileController: Refused a file outside the media folders or of another type.");
        } else if (error || executable) {
            // A media file that could run as a program is not a recording of ours.
            QX_LOG("%s", "OsFileController: Refused an executable file.");
        } else {
            opened = ShellExecuteUtils::ShellExecuteAndCheckResult(nullptr, nullptr, file.c_str(),
                                                                   nullptr, nullptr, SW_SHOWNA);
        }
        QX_LOG("OsFileController File Open %s", opened ? "Succeeded" : "Failed");
    } catch (...) {
        QX_LOG("%s", "OsFileController: Failed to parse 'filePath' parameter.");
        opened = false;
    }
    return Response::FromJson(Json::Value(opened));
}
