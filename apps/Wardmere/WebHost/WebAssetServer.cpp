/*
 * Turns a request URL into an answer built from a file on disk. Serve strips the base address,
 * RelativeAssetPath reduces the rest to a relative path by text checks alone, and Serve then
 * compares the canonical file and folder, so links on disk are judged by where they lead. Nothing
 * is kept between calls.
 */
#include "apps/Wardmere/WebHost/WebAssetServer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/QxPaths.h"
#include "os/File.h"
#include "os/Text.h"

namespace WebAssetServer {
namespace {

Response TextAnswer(const std::string& text) {
    return Response(std::vector<std::uint8_t>(text.begin(), text.end()), "text/plain");
}

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// True when `inner` is `outer` or lies below it, compared component by component.
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    // Whole components must agree: with outer /srv/app, inner /srv/app2/x fails at "app2", though
    // it passes as a text prefix.
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // trailing separator of the folder
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

// The comparison is exact, so "PNG" in capitals ends up as text/html.
std::string MimeTypeForExtension(const std::string& extension) {
    if (extension == "css") return "text/css";
    if (extension == "js") return "application/javascript";
    if (extension == "png") return "image/png";
    if (extension == "svg") return "image/svg+xml";
    return "text/html";
}

std::string RelativeAssetPath(const std::string& rest) {
    std::string path = rest;
    if (const auto hash = path.rfind('#'); hash != std::string::npos) path.erase(hash);
    if (const auto question = path.rfind('?'); question != std::string::npos) path.erase(question);
    // Joining a folder with an absolute path drops the folder, so a leading "/" has to be refused
    // before Serve joins the two.
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos ||
        (!path.empty() && path[0] == '/') || HasDrive(path))
        return {};
    std::string::size_type start = 0;
    // Only a whole ".." segment is refused: "a/.." stops at its second segment, while "a..b"
    // passes. The last segment ends at path.size(), which moves start past the size and ends the
    // loop.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return {};
        start = end + 1;
    }
    return path;
}

Response Serve(const Request& request, const std::string& host,
               const std::filesystem::path& appFolder) {
    const std::string base = "https://" + host + "/";
    // The slash ending the base keeps out longer host names that merely begin with this one. The
    // comparison is case-sensitive.
    if (request.url.compare(0, base.size(), base) != 0) return TextAnswer("");

    const std::string relative = RelativeAssetPath(request.url.substr(base.size()));
    // Also reached for the bare base address, as no default page is substituted.
    if (relative.empty()) return TextAnswer("Couldn't find file");

    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(appFolder, ec);
    if (ec) return TextAnswer("Couldn't find file");
    // weakly_canonical accepts a path whose tail does not exist, so a missing file is turned away
    // by is_regular_file below.
    const auto file = std::filesystem::weakly_canonical(folder / relative, ec);
    if (ec || !IsWithin(file, folder) || !std::filesystem::is_regular_file(file, ec))
        return TextAnswer("Couldn't find file");

    std::string text;
    if (os::ReadRegularFile(file, &text) != os::ReadResult::Ok)
        return TextAnswer("Couldn't find file");
    std::vector<std::uint8_t> bytes(text.begin(), text.end());

    // The last dot decides: "app.min.js" gives "js". Without a dot the whole path serves as the
    // extension.
    const auto dot = relative.rfind('.');
    const std::string extension = dot == std::string::npos ? relative : relative.substr(dot + 1);
    return Response(std::move(bytes), MimeTypeForExtension(extension));
}

std::string WebApplicationHost() {
    return os::ToLower(
        NetworkEnvironment::Inst().GetConfig().GetHost(NetworkServices::LocalWebApp, 0));
}

std::filesystem::path AppFolder() {
    return QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false) / "WebAssets" / "app";
}

}  // namespace WebAssetServer
