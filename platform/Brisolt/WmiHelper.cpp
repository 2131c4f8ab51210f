/*
 * Answers system information queries from small text files. GetWmiInfo parses os-release afresh on
 * each call and fills in the properties the caller asked for, while the manufacturer getters each
 * read one line through ReadDmi. Failures go to the optional log callback and come back as false
 * or an empty string. The os-release override is shared by all instances, under a mutex.
 */
#include "Brisolt/WmiHelper.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace {

std::mutex g_pathMutex;
std::filesystem::path g_osReleasePath;  // empty: the system's

// One os-release value: unquoted, or in single or double quotes (backslash escapes inside
// double quotes).
std::string Unquote(const std::string& raw) {
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'')
        return raw.substr(1, raw.size() - 2);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < raw.size(); ++i) {
            // A backslash is dropped and the character after it kept: "a\"b" gives a"b. The bound
            // stops the closing quote from being taken as the escaped character, so a backslash
            // right before it stays.
            if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
            out += raw[i];
        }
        return out;
    }
    return raw;
}

bool ReadOsRelease(std::map<std::string, std::string>& values) {
    std::filesystem::path path;
    {
        // The path is copied so that the mutex is not held while the file is read.
        std::lock_guard<std::mutex> lock(g_pathMutex);
        path = g_osReleasePath;
    }
    std::ifstream in;
    // With an override set, only that file is tried; there is no fallback to the system's files.
    if (!path.empty()) {
        in.open(path);
    } else {
        in.open("/etc/os-release");
        if (!in) in.open("/usr/lib/os-release");
    }
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The split is at the first '=', so A=b=c gives the value b=c. When a key repeats, the
        // last line wins.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        values[line.substr(0, eq)] = Unquote(line.substr(eq + 1));
    }
    return true;
}

}  // namespace

WmiHelper::WmiHelper(LogCallback log) : m_log(std::move(log)) {}

bool WmiHelper::GetWmiInfo(const std::string& className,
                           std::unordered_map<std::string, std::string>& properties,
                           const std::string&, const std::string&) {
    if (className != "Win32_OperatingSystem") {
        if (m_log) m_log("Unknown class " + className);
        return false;
    }
    std::map<std::string, std::string> release;
    if (!ReadOsRelease(release)) {
        if (m_log) m_log("os-release cannot be read");
        return false;
    }
    // The first key wins whenever it is present, even with an empty value; the second is used only
    // when the first is missing.
    const auto first = [&](const char* a, const char* b) {
        if (release.count(a)) return release[a];
        return release.count(b) ? release[b] : std::string();
    };
    // Only keys already in the map are visited, so the caller must insert the names it wants.
    // Names other than these two keep the value they came with.
    for (auto& [name, value] : properties) {
        if (name == "Caption")
            value = first("PRETTY_NAME", "NAME");
        else if (name == "Version")
            value = first("VERSION_ID", "VERSION");
    }
    return true;
}

void WmiHelper::SetOsReleasePath(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_osReleasePath = path;
}

std::string WmiHelper::ReadDmi(const char* name) const {
    const char* dir = std::getenv("WARDMERE_DMI_DIR");
    // An empty variable counts as unset.
    const std::string path = std::string(dir && *dir ? dir : "/sys/class/dmi/id") + "/" + name;
    std::ifstream in(path);
    std::string line;
    // An empty file fails here and is logged like a missing one; a file holding just a line break
    // gives an empty string without a log entry.
    if (!in || !std::getline(in, line)) {
        if (m_log) m_log("Cannot read " + path);
        return {};
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

std::string WmiHelper::GetSystemManufacturer() const {
    return ReadDmi("sys_vendor");
}
std::string WmiHelper::GetBiosManufacturer() const {
    return ReadDmi("bios_vendor");
}
