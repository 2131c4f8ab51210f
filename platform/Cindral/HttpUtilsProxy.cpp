/*
 * Keeps the one HTTP proxy in an INI file and turns it into the text libcurl wants.
 * SetProxySettings checks a host and port before writing them, and GetProxySettings checks what it
 * reads again, because the file can be changed from outside. ProxyForRequests reads the file at
 * each call, so a changed proxy applies to the next request without a restart.
 */
#include <cctype>
#include <string>

#include "Anvelle/Logger.h"
#include "Brisolt/IniText.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/HttpUtils.h"
#include "win32/LockedFile.h"

namespace {

constexpr const char* kSection = "Proxy";

std::filesystem::path Store() {
    return IniUtils::IniFile::GetIniPath(QXHIni::QXHINI_NETWORK);
}

// The host goes into every request's proxy option: only a plain name or address is taken.
bool IsHost(const std::string& host) {
    if (host.size() > 253) return false;
    // Brackets need something between them: "[]" has only two characters, falls through to the
    // plain-name loop and is refused there.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        for (size_t i = 1; i + 1 < host.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' &&
                host[i] != '.')
                return false;
        return true;
    }
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return !host.empty();
}

// Five digits at most keep the value within 99999, so the sum cannot overflow; "443" builds up as
// 4, 44, 443. Signs and spaces are refused, and port is left alone on failure.
bool ParsePort(const std::string& text, std::uint32_t& port) {
    if (text.empty() || text.size() > 5) return false;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    port = value;
    return true;
}

}  // namespace

bool HttpUtils::GetProxySettings(std::string& host, std::uint32_t& port, int, bool) {
    // Cleared first, so that a caller who ignores the result sees no proxy instead of old values.
    host.clear();
    port = 0;
    const auto text = win32::ReadWholeFile(Store());
    if (!text) return false;
    const std::string storedHost = IniText::Find(*text, kSection, "Host").value_or("");
    std::uint32_t storedPort = 0;
    if (!IsHost(storedHost) ||
        !ParsePort(IniText::Find(*text, kSection, "Port").value_or(""), storedPort) ||
        storedPort == 0) {
        return true;  // none, or an entry edited by hand into something unusable: no proxy
    }
    host = storedHost;
    port = storedPort;
    return true;
}

bool HttpUtils::SetProxySettings(const std::string& host, std::uint32_t port) {
    const bool clear = host.empty();
    // Clearing needs port 0, while setting needs a usable host and a port from 1 to MAX_PORT.
    if (clear ? port != 0 : (!IsHost(host) || port == 0 || port > MAX_PORT)) {
        QX_LOG("ERROR: Refused proxy setting (host of %zu characters, port %u).", host.size(),
               port);
        return false;
    }
    // Both keys change in one edit, which keeps the host and its port together. Clearing stores an
    // empty host and port 0, which GetProxySettings reads as no proxy.
    const bool ok = win32::EditFileLocked(Store(), [&](std::string& text) {
        text = IniText::Set(text, kSection, "Host", host);
        text = IniText::Set(text, kSection, "Port", std::to_string(port));
        return true;
    });
    if (ok)
        QX_LOG("Proxy server set to %s.",
               clear ? "none" : (host + ":" + std::to_string(port)).c_str());
    return ok;
}

std::string HttpUtils::ProxyForRequests() {
    std::string host;
    std::uint32_t port = 0;
    if (!GetProxySettings(host, port, 0, true) || host.empty()) return "";
    return host + ":" + std::to_string(port);
}
