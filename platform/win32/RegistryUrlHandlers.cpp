#include "win32/RegistryUrlHandlers.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Anvelle/Logger.h"
#include "os/Text.h"
#include "win32/LockedFile.h"
#include "win32/Process.h"

namespace win32 {
namespace {

const std::string kPrefix = "wardmere-url-";
const std::string kSuffix = ".desktop";

// One argument quoted by the desktop entry rules when it holds a reserved character, then
// escaped as a desktop string value. A plain argument stays unquoted: xdg-open's own reading of
// Exec (without a desktop environment) takes the program's path as the first word as it
// stands, quotes included, and finds no such program.
std::string DesktopArgument(const std::string& argument) {
    if (!argument.empty() &&
        argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    return escaped;
}

// $<variable> when it is absolute (the XDG rule: a relative one is ignored), else ~/<fallback>.
std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
    if (const char* set = std::getenv(variable); set && *set == '/') return set;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return std::filesystem::path(home ? home : "/tmp") / fallback;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::string DesktopArgumentsFromCommand(const std::string& command) {
    std::string exec;
    for (const auto& argument : SplitCommandLine(command)) {
        if (!exec.empty()) exec += ' ';
        exec +=
            (argument == "%1" || argument == "%L") ? std::string("%u") : DesktopArgument(argument);
    }
    return exec;
}

std::string DesktopExecFromCommand(const std::string& command) {
    std::string exec = DesktopArgumentsFromCommand(command);
    if (const char* root = std::getenv("WARDMERE_ROOT"); root && *root) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(root, ec);
        exec = "env " +
               DesktopArgument("WARDMERE_ROOT=" + (ec ? std::string(root) : absolute.string())) +
               (exec.empty() ? "" : " ") + exec;
    }
    return exec;
}

std::filesystem::path UrlHandlerEntryFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") / "applications";
}

std::filesystem::path MimeAppsListFile() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list";
}

std::string MimeAppsWithSchemeDefaults(const std::string& text,
                                       const std::map<std::string, std::string>& entryByScheme) {
    const std::string kSection = "[Default Applications]";
    std::string additions;
    for (const auto& [scheme, entry] : entryByScheme)
        additions += "x-scheme-handler/" + os::ToLower(scheme) + "=" + entry + "\n";
    std::string result;
    bool inSection = false;
    bool added = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '[') {
            inSection = line.rfind(kSection, 0) == 0;
            result += line + "\n";
            if (inSection && !added) {
                result += additions;
                added = true;
            }
            continue;
        }
        if (inSection) {
            const auto equals = line.find('=');
            const std::string key = os::ToLower(line.substr(0, equals));
            const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
            const bool ours = value.rfind(kPrefix, 0) == 0;
            const bool replaced =
                key.rfind("x-scheme-handler/", 0) == 0 && entryByScheme.count(key.substr(17)) != 0;
            if (ours || replaced) continue;
        }
        result += line + "\n";
    }
    if (!added && !additions.empty()) {
        if (!result.empty() && result.back() != '\n') result += '\n';
        result += kSection + "\n" + additions;
    }
    return result;
}

bool IsValidScheme(const std::string& scheme) {
    if (scheme.empty() || scheme.size() > 64 ||
        !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (const char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

bool SyncUrlHandlerEntries(const std::filesystem::path& folder,
                           const std::filesystem::path& mimeApps,
                           const std::map<std::string, UrlHandler>& handlers) {
    std::error_code ec;
    bool ok = true;
    std::map<std::string, std::string> wanted;    // file name -> content
    std::map<std::string, std::string> defaults;  // scheme (lower case) -> file name
    for (const auto& [scheme, handler] : handlers) {
        if (!IsValidScheme(scheme)) {
            QX_LOG("WARNING: No desktop entry for the URL protocol \"%s\": not a valid scheme.",
                   scheme.c_str());
            continue;
        }
        const std::string lower = os::ToLower(scheme);
        defaults[lower] = kPrefix + lower + kSuffix;
        wanted[kPrefix + lower + kSuffix] =
            "[Desktop Entry]\nType=Application\nName=" +
            OneLine(handler.description.empty() ? scheme + " URL handler" : handler.description) +
            "\nExec=" + OneLine(DesktopExecFromCommand(handler.command)) +
            "\nNoDisplay=true\nTerminal=false\nMimeType=x-scheme-handler/" + lower + ";\n";
    }
    for (const auto& [name, content] : wanted) {
        const auto file = folder / name;
        const auto current = ReadWholeFile(file);
        if (current && *current == content) continue;
        const std::string& wantedContent =
            content;  // a lambda may not capture a binding in C++17 compilers
        if (!EditFileLocked(file, [&](std::string& text) {
                text = wantedContent;
                return true;
            })) {
            QX_LOG("ERROR: Cannot write the desktop entry %s.", file.c_str());
            ok = false;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) == 0 && name.size() > kSuffix.size() &&
            name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0 &&
            !wanted.count(name))
            if (!std::filesystem::remove(entry.path(), ec) && ec) {
                QX_LOG("ERROR: Cannot remove the desktop entry %s.", entry.path().c_str());
                ok = false;
            }
    }
    // The list is the user's own (other programs' defaults in it): only our lines change, and
    // an unchanged list is not rewritten.
    const std::string current = ReadWholeFile(mimeApps).value_or("");
    if (MimeAppsWithSchemeDefaults(current, defaults) != current) {
        std::filesystem::create_directories(mimeApps.parent_path(), ec);
        if (!EditFileLocked(mimeApps, [&](std::string& text) {
                text = MimeAppsWithSchemeDefaults(text, defaults);
                return true;
            })) {
            QX_LOG("ERROR: Cannot write the default applications list %s.", mimeApps.c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace win32
