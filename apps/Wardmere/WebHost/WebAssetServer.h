#pragma once
// Serves the front-end application's own files from <programs>/WebAssets/app for URLs on
// https:// + the web-application host. Used as the REST handler's fallback route.

#include <filesystem>
#include <string>

#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

namespace WebAssetServer {

// The answer for the request's URL with the given host and app folder:
//  - URL not on "https://" + host + "/": 200, "text/plain", empty body;
//  - a file under the app folder: 200, its bytes, a MIME type by extension;
//  - anything else (missing, or a path that would leave the folder): 200, "text/plain",
//    "Couldn't find file".
Response Serve(const Request& request, const std::string& host,
               const std::filesystem::path& appFolder);

// "text/css", "application/javascript", "image/png", "image/svg+xml", else "text/html".
std::string MimeTypeForExtension(const std::string& extension);

// The relative file path named by what follows the base address: cut at the last "#", then
// the last "?". Empty when the path is refused: a ".." segment, a backslash, a zero byte, a
// drive or a leading "/".
std::string RelativeAssetPath(const std::string& rest);

// The configured web-application host (service 6, platform 0), lower-cased like the engine
// reports hosts.
std::string WebApplicationHost();

// <programs folder>/WebAssets/app.
std::filesystem::path AppFolder();

}  // namespace WebAssetServer
