#include "win32/RegistryUrlHandlers.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Anvelle/Logger.h"
#include "os/File.h"
#include "os/FileLock.h"
#include "os/Text.h"
#include "win32/LockedFile.h"
#include "win32/Process.h"
#include "win32/ProductRoot.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;

const std::string kPrefix = "wardmere-url-";
const std::string kSuffix = ".desktop";
const std::string kRootKey = "X-Wardmere-Root=";
constexpr int kMaxLinkHops = 40;

// The desktop entry rules' reserved characters, and a carriage return, which a launcher may
// take for a separator as it takes a newline.
bool NeedsQuotes(const std::string& word) {
    return word.empty() || word.find_first_of(" \t\n\r\"'\\><~|&;$*?#()`") != std::string::npos;
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// $<variable> when it is absolute (the XDG rule: a relative one is ignored), else ~/<fallback>.
fs::path XdgFolder(const char* variable, const char* fallback) {
    if (const char* set = std::getenv(variable); set && *set == '/') return set;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return fs::path(home ? home : "/tmp") / fallback;
}

// The string escapes of a desktop entry value undone; nothing for a backslash that starts no
// escape (the desktops refuse such a value).
std::optional<std::string> UnescapeStringValue(const std::string& value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

// The value of `key` ("Name=") in an entry's text, as written.
std::optional<std::string> EntryValue(const std::string& entryText, const std::string& key) {
    std::istringstream lines(entryText);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return std::nullopt;
}

// Whether `path` is `root` or lies below it (both absolute, compared by their elements).
bool IsAtOrBelow(const fs::path& path, const fs::path& root) {
    const fs::path p = path.lexically_normal();
    const fs::path r = root.lexically_normal();
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
        if (ri->empty() && std::next(ri) == r.end()) break;  // a trailing separator
        if (pi == p.end() || *pi != *ri) return false;
    }
    return true;
}

// The file a path names after following its symbolic links (the user's list may be a link
// into a folder of their own settings: it is written where it lies, never replaced by a copy).
fs::path FollowLinks(fs::path path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec)) return path;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Writes a file of the user's under the lock its folder's writers hold; the new content
// replaces the file atomically, a new file gets mode 0644 and an existing one keeps its own
// unless the options say otherwise.
bool ReplaceUserFile(const fs::path& file, const std::string& content,
                     const os::ReplaceOptions& options = {}) {
    if (os::ReplaceFile(file, content, options)) return true;
    QX_LOG("ERROR: Cannot write %s (%s).", file.c_str(), std::strerror(errno));
    return false;
}

// The desktop runs an entry's Exec for every link of its scheme: the entry is the user's own
// regular file that only the user may change, never a link to a file or a mode someone else
// chose.
constexpr mode_t kEntryMode = 0644;

bool IsUsersOwnEntry(const fs::path& file, const std::string& content) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == kEntryMode &&
           ReadWholeFile(file) == content;
}

bool WriteEntry(const fs::path& file, const std::string& content) {
    os::ReplaceOptions options;
    options.newFileMode = kEntryMode;
    options.keepExistingMode = false;
    return IsUsersOwnEntry(file, content) || ReplaceUserFile(file, content, options);
}

fs::path AbsoluteRoot() {
    std::error_code ec;
    const fs::path root = ProductRoot();
    const fs::path absolute = fs::absolute(root, ec);
    return (ec ? root : absolute).lexically_normal();
}

}  // namespace

std::string DesktopExecWord(const std::string& word) {
    const bool quoted = NeedsQuotes(word);
    std::string out = quoted ? "\"" : "";
    for (const char c : word) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quoted) out += '"';
    return out;
}

std::optional<std::string> DesktopStringValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else if (IsControl(static_cast<unsigned char>(c)))
            return std::nullopt;
        else
            out += c;
    }
    return out;
}

std::optional<std::vector<std::string>> DesktopExecWords(const std::string& value) {
    const auto text = UnescapeStringValue(value);
    if (!text) return std::nullopt;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text->size()) {
        if ((*text)[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        if ((*text)[i] == '"') {
            for (++i;; ++i) {
                if (i >= text->size()) return std::nullopt;  // never closed
                const char c = (*text)[i];
                if (c == '"') break;
                if (c == '\\' && i + 1 < text->size() &&
                    std::strchr("\"`$\\", (*text)[i + 1]) != nullptr)
                    ++i;
                word += (*text)[i];
            }
            ++i;  // the closing quote; the word ends here
        } else {
            while (i < text->size() && (*text)[i] != ' ') word += (*text)[i++];
        }
        // "%%" is a percent sign; a field code ("%u") stays for the caller to see.
        std::string expanded;
        for (size_t at = 0; at < word.size(); ++at) {
            expanded += word[at];
            if (word[at] == '%' && at + 1 < word.size() && word[at + 1] == '%') ++at;
        }
        words.push_back(expanded);
    }
    return words;
}

std::optional<std::string> DesktopExecForHandler(const UrlHandler& handler, std::string* why) {
    const auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    // Each word; nothing stands for the link.
    std::vector<std::optional<std::string>> words;
    if (!handler.handlerPath.empty() &&
        handler.command == "\"" + handler.handlerPath + "\" \"%1\"") {
        words = {handler.handlerPath, std::nullopt};
    } else {
        for (const auto& argument : SplitCommandLine(handler.command)) {
            if (argument == "%1" || argument == "%L")
                words.push_back(std::nullopt);
            else
                words.push_back(argument);
        }
    }
    if (words.empty() || !words.front() || words.front()->empty())
        return fail("the command names no program");
    const std::string& program = *words.front();
    // '=' the rules forbid in a program; '%' they would have doubled, but GLib's launcher looks
    // for the program by the path as written and so never finds it.
    if (program.find_first_of("=%") != std::string::npos)
        return fail("the program's path \"" + program +
                    "\" holds '=' or '%', which no desktop entry can name as its program");
    if (program.front() != '/' && program.find('/') != std::string::npos)
        return fail("the program's path \"" + program + "\" is relative");
    std::string exec;
    for (const auto& word : words) {
        if (!exec.empty()) exec += ' ';
        exec += word ? DesktopExecWord(*word) : std::string("%u");
    }
    auto value = DesktopStringValue(exec);
    if (!value) return fail("the command holds a control character no desktop entry can carry");
    return value;
}

std::optional<std::string> DesktopArgumentsFromCommand(const std::string& command) {
    std::string exec;
    for (const auto& argument : SplitCommandLine(command)) {
        if (!exec.empty()) exec += ' ';
        exec +=
            (argument == "%1" || argument == "%L") ? std::string("%u") : DesktopExecWord(argument);
    }
    return DesktopStringValue(exec);
}

fs::path UrlHandlerEntryFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") / "applications";
}

fs::path MimeAppsListFile() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list";
}

std::string MimeAppsWithSchemeDefaults(const std::string& text,
                                       const std::map<std::string, std::string>& entryByScheme,
                                       const std::set<std::string>& unnamed) {
    const std::string kSection = "[Default Applications]";
    const std::string kSchemeKey = "x-scheme-handler/";
    std::string additions;
    for (const auto& [scheme, entry] : entryByScheme)
        additions += kSchemeKey + os::ToLower(scheme) + "=" + entry + "\n";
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
        const auto equals = line.find('=');
        if (inSection && equals != std::string::npos) {
            const std::string key = os::ToLower(line.substr(0, equals));
            if (key.rfind(kSchemeKey, 0) == 0 &&
                entryByScheme.count(key.substr(kSchemeKey.size())) != 0)
                continue;  // named again above
            // The value is a list ("a.desktop;b.desktop;"): only the unnamed entries leave it.
            std::string kept;
            bool changed = false;
            std::istringstream entries(line.substr(equals + 1));
            for (std::string entry; std::getline(entries, entry, ';');) {
                if (unnamed.count(entry)) {
                    changed = true;
                    continue;
                }
                if (!entry.empty()) kept += entry + ";";
            }
            if (changed) {
                if (!kept.empty()) result += line.substr(0, equals + 1) + kept + "\n";
                continue;
            }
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

bool IsEntryOfRoot(const std::string& entryText, const fs::path& root) {
    if (const auto marked = EntryValue(entryText, kRootKey)) {
        const auto value = UnescapeStringValue(*marked);
        return value && fs::path(*value).lexically_normal() == root.lexically_normal();
    }
    const auto exec = EntryValue(entryText, "Exec=");
    const auto words = exec ? DesktopExecWords(*exec) : std::nullopt;
    if (!words) return false;
    for (const auto& word : *words) {
        if (word.rfind("WARDMERE_ROOT=", 0) == 0 &&
            fs::path(word.substr(14)).lexically_normal() == root.lexically_normal())
            return true;
        if (!word.empty() && word[0] == '/' && IsAtOrBelow(word, root / "programs")) return true;
    }
    return false;
}

bool SyncUrlHandlerEntries(const fs::path& folder, const fs::path& mimeApps,
                           const std::map<std::string, UrlHandler>& before,
                           const std::map<std::string, UrlHandler>& after) {
    const fs::path root = AbsoluteRoot();
    bool ok = true;
    std::map<std::string, std::string> wanted;    // file name -> content
    std::map<std::string, std::string> schemeOf;  // file name -> scheme (lower case)
    std::set<std::string> gone;                   // file names of schemes no longer registered
    for (const auto& [scheme, handler] : after) {
        // Written when this change registered it: a new handler, a new command or handler path.
        // A change that only takes something away (a removal under way) leaves the entry as it
        // is, which may be another root's by now.
        const auto earlier = before.find(scheme);
        if (earlier != before.end() && earlier->second.command == handler.command &&
            (handler.handlerPath.empty() || earlier->second.handlerPath == handler.handlerPath))
            continue;
        if (!IsValidScheme(scheme)) {
            QX_LOG("WARNING: No desktop entry for the URL protocol \"%s\": not a valid scheme.",
                   scheme.c_str());
            continue;
        }
        std::string why;
        const auto exec = DesktopExecForHandler(handler, &why);
        const auto rootValue = DesktopStringValue(root.string());
        if (!exec || !rootValue) {
            QX_LOG("ERROR: No desktop entry for the URL protocol \"%s\": %s.", scheme.c_str(),
                   exec ? "the product root holds a control character" : why.c_str());
            ok = false;
            continue;
        }
        const std::string lower = os::ToLower(scheme);
        const std::string name = DesktopStringValue(handler.description).value_or("");
        wanted[kPrefix + lower + kSuffix] =
            "[Desktop Entry]\nType=Application\nName=" +
            (name.empty() ? scheme + " URL handler" : name) + "\nExec=" + *exec +
            "\nNoDisplay=true\nTerminal=false\nMimeType=x-scheme-handler/" + lower + ";\n" +
            kRootKey + *rootValue + "\n";
        schemeOf[kPrefix + lower + kSuffix] = lower;
    }
    for (const auto& [scheme, handler] : before)
        if (!after.count(scheme) && IsValidScheme(scheme))
            gone.insert(kPrefix + os::ToLower(scheme) + kSuffix);
    if (wanted.empty() && gone.empty()) return ok;

    std::map<std::string, std::string> defaults;  // scheme -> entry written
    std::set<std::string> unnamed;                // entries of this root removed
    std::error_code ec;
    fs::create_directories(folder, ec);
    {
        os::ScopedFolderLock lock(folder);
        if (!lock.Held()) {
            QX_LOG("ERROR: Cannot lock the desktop entries' folder %s (%s).", folder.c_str(),
                   std::strerror(errno));
            return false;
        }
        for (const auto& [name, content] : wanted) {
            const auto file = folder / name;
            if (WriteEntry(file, content))
                defaults[schemeOf[name]] = name;
            else
                ok = false;
        }
        for (const auto& name : gone) {
            // Another product root of the same user may have registered it since.
            const auto file = folder / name;
            const auto text = ReadWholeFile(file);
            if (!text || !IsEntryOfRoot(*text, root)) continue;
            std::error_code removeError;
            if (fs::remove(file, removeError)) {
                unnamed.insert(name);
            } else if (removeError) {
                QX_LOG("ERROR: Cannot remove the desktop entry %s.", file.c_str());
                ok = false;
            }
        }
    }

    // The list is the user's own (other programs' defaults in it): only our lines change, and
    // an unchanged list is not rewritten.
    const fs::path list = FollowLinks(mimeApps);
    fs::create_directories(list.parent_path(), ec);
    os::ScopedFolderLock lock(list.parent_path());
    const auto current = lock.Held() ? ReadWholeFile(list) : std::nullopt;
    if (!current) {
        QX_LOG("ERROR: Cannot read the default applications list %s.", list.c_str());
        return false;
    }
    const std::string updated = MimeAppsWithSchemeDefaults(*current, defaults, unnamed);
    if (updated != *current && !ReplaceUserFile(list, updated)) ok = false;
    return ok;
}

}  // namespace win32
