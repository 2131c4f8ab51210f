/*
 * Splits a URL in the constructor: the scheme first, then the authority into host and port, then
 * path and query. m_valid is set to true only at the end, so callers should check it before using
 * the parts.
 */
#include "Cindral/HttpUtilURLParser.h"

#include <cctype>

namespace {
bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}
}  // namespace

HttpUtilURLParser::HttpUtilURLParser(const std::string& url) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return;
    for (size_t i = 0; i < schemeEnd; ++i)
        if (!IsSchemeChar(url[i])) return;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    // Without a '/', '?' or '#', authorityEnd is npos and the length runs to the end of the text.
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // Whatever stands before the last '@' is user information, never the host.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host = authority;
    const size_t bracketEnd = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // Colons inside brackets belong to an IPv6 address: "[::1]:80" gives host "[::1]" and port
    // "80", while "[::1]" has no port.
    if (colon != std::string::npos && (bracketEnd == std::string::npos || colon > bracketEnd)) {
        host = authority.substr(0, colon);
        m_port = authority.substr(colon + 1);
    }
    if (host.empty()) return;
    m_protocol = url.substr(0, schemeEnd);
    m_domain = host;
    if (authorityEnd != std::string::npos) {
        const size_t fragment = url.find('#', authorityEnd);
        // The fragment is dropped: "/a?b=1#c" gives path "/a" and query "b=1".
        const std::string rest = url.substr(authorityEnd, fragment - authorityEnd);
        const size_t question = rest.find('?');
        m_path = rest.substr(0, question);
        if (question != std::string::npos) m_query = rest.substr(question + 1);
    }
    m_valid = true;
}
