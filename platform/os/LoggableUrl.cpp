#include "os/LoggableUrl.h"

#include "os/Text.h"

namespace os {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The scheme as a browser reads it, lower case, and where the address goes on after its ":";
// empty when the text has none. Leading blanks and controls are skipped and tabs and line
// breaks inside are ignored, as a browser does: " java\tscript:" is a javascript: address.
std::string SchemeOf(std::string_view url, size_t& rest) {
    size_t i = 0;
    while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
    std::string scheme;
    for (; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':') {
            rest = i + 1;
            return ToLower(scheme);
        }
        const bool letter = IsAsciiLetter(c);
        if (!letter &&
            (scheme.empty() || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return {};
        scheme += c;
    }
    return {};
}

// The schemes whose addresses a browser reads with a host whether or not "//" follows the
// scheme, and "\" as "/".
bool IsSpecial(const std::string& scheme) {
    for (const char* special : {"http", "https", "ws", "wss", "ftp", "file"})
        if (scheme == special) return true;
    return false;
}

// The address without "user:password@" before its host.
std::string WithoutUserPart(std::string kept, const std::string& scheme, size_t rest) {
    const bool special = IsSpecial(scheme);
    size_t host = rest;
    if (special) {
        while (host < kept.size() && (kept[host] == '/' || kept[host] == '\\')) ++host;
    } else if (kept.compare(rest, 2, "//") == 0) {
        host = rest + 2;
    } else {
        return kept;  // no host: "mailto:ward@example.org" names a mailbox, not a user
    }
    const size_t hostEnd = kept.find_first_of(special ? "/\\" : "/", host);
    const std::string_view authority = std::string_view(kept).substr(
        host, hostEnd == std::string::npos ? hostEnd : hostEnd - host);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) kept.erase(host, at + 1);
    return kept;
}

}  // namespace

std::string LoggableUrl(std::string_view url) {
    size_t rest = 0;
    std::string scheme = SchemeOf(url, rest);
    if (scheme == "javascript") return "javascript:";
    if (scheme.empty() && url.substr(0, 2) == "//") scheme = "//";  // scheme-relative
    std::string kept(url.substr(0, url.find_first_of(scheme == "data" ? ",?#" : "?#")));
    if (scheme == "//")
        kept = WithoutUserPart(std::move(kept), "http", 0);
    else if (!scheme.empty())
        kept = WithoutUserPart(std::move(kept), scheme, rest);
    if (kept.size() <= kLoggableUrlMax) return kept;
    size_t cut = kLoggableUrlMax;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
    return kept.substr(0, cut) + "...";
}

}  // namespace os
