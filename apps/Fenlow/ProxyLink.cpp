#include "apps/Fenlow/ProxyLink.h"

#include <algorithm>
#include <cctype>

#include "Anvelle/Logger.h"
#include "Brisolt/CustomProtocolProxyUtils.h"
#include "Brisolt/QxApps.h"
#include "Brisolt/QxPaths.h"
#include "os/Text.h"

std::vector<std::string> SplitAtQuotes(const std::string& commandLine) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start <= commandLine.size()) {
        auto end = commandLine.find('"', start);
        if (end == std::string::npos) end = commandLine.size();
        const std::string piece = commandLine.substr(start, end - start);
        if (std::any_of(piece.begin(), piece.end(),
                        [](unsigned char c) { return !std::isspace(c); }))
            pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

std::optional<std::string> LinkFromCommandLine(const std::string& commandLine) {
    const auto pieces = SplitAtQuotes(commandLine);
    if (pieces.size() < 2) return std::nullopt;
    return pieces[1];
}

bool IsLinkOfScheme(const std::string& link, const std::string& scheme) {
    if (scheme.empty() || link.size() <= scheme.size() || link[scheme.size()] != ':') return false;
    return os::EqualsNoCase(std::string_view(link).substr(0, scheme.size()), scheme);
}

std::string CommandLineFromArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (i == 0) std::erase(argument, '"');
        if (!line.empty()) line += ' ';
        line += '"' + argument + '"';
    }
    return line;
}

std::optional<std::filesystem::path> RootOfProgramsFolder(const std::filesystem::path& program) {
    if (!program.is_absolute() || program.parent_path().filename() != "programs")
        return std::nullopt;
    return program.parent_path().parent_path();
}

int WinMain(const std::string& commandLine) {
    const auto link = LinkFromCommandLine(commandLine);
    if (!link) return 0;  // started without a link: nothing to hand over
    // Any web page can open a link of the scheme; only links of our own scheme go to the
    // station, never some other text the shell was made to pass.
    const std::string scheme = QxPaths::PathStr(QXHPath::QXHPATH_URI_SCHEME, false).string();
    if (!IsLinkOfScheme(*link, scheme)) {
        QX_LOG("WARNING: Refused to hand over a link that is not of the %s scheme.",
               scheme.c_str());
        return kFenlowNotHandedOver;
    }
    // The desktop (xdg-open) reports the handler's failure only through its exit code: a link
    // nobody took must not read as opened.
    if (!CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp(*link, QxApps::APP_WARDMERE)) {
        QX_LOG("%s", "Failed to send custom protocol to app ");
        return kFenlowNotHandedOver;
    }
    return 0;
}
