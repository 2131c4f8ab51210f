#include "shared/portable/lib/RestAPI/RouteTable.h"

#include <cstdio>

namespace {

bool IsWordChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Characters the route pattern allows in the path: [\w_%/\. -]
bool IsPathChar(unsigned char c) {
    return IsWordChar(c) || c == '%' || c == '/' || c == '.' || c == ' ' || c == '-';
}

// Characters the route pattern allows in the query: [\w_/=& %\.-]
bool IsQueryChar(unsigned char c) {
    return IsWordChar(c) || c == '/' || c == '=' || c == '&' || c == ' ' || c == '%' || c == '.' ||
           c == '-';
}

// Splits at every occurrence of the separator, with SplitUrlPath's rules for the ends.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return {std::string()};
    std::string::size_type start = 0;
    while (true) {
        const auto pos = text.find(separator, start);
        if (pos == std::string::npos) {
            if (start < text.size()) pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return pieces;
}

}  // namespace

std::vector<std::string> SplitUrlPath(const std::string& path) {
    return SplitAt(path, '/');
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size();) {
        if (text[i] != '%') {
            out.push_back(text[i++]);
            continue;
        }
        // Up to two characters after the "%"; scanf stops at the first one that cannot continue
        // the number (an embedded zero byte ends the digits like any other non-digit).
        const std::string digits = text.substr(i + 1, 2);
        char buffer[3] = {0, 0, 0};
        digits.copy(buffer, 2);
        unsigned int value = 0;
        if (std::sscanf(buffer, "%x", &value) != 1) value = 0;
        out.push_back(static_cast<char>(value & 0xFF));
        i += 1 + digits.size();
    }
    return out;
}

UrlParts SplitRouteUrl(const std::string& url, const std::string& prefix) {
    // Equivalent to a full match of "^" prefix "/([path chars]*)(?:\?([query chars]*))?" with
    // the prefix taken literally: neither class holds "?", so the split point is fixed.
    if (url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0 ||
        url[prefix.size()] != '/')
        return {};
    const std::string::size_type pathStart = prefix.size() + 1;
    std::string::size_type i = pathStart;
    while (i < url.size() && IsPathChar(static_cast<unsigned char>(url[i]))) ++i;
    UrlParts parts;
    if (i == url.size()) {
        parts.path = url.substr(pathStart);
        return parts;
    }
    if (url[i] != '?') return {};
    for (std::string::size_type q = i + 1; q < url.size(); ++q)
        if (!IsQueryChar(static_cast<unsigned char>(url[q]))) return {};
    parts.path = url.substr(pathStart, i - pathStart);
    parts.query = url.substr(i + 1);
    return parts;
}

std::pair<RouteParams, bool> RouteTable::matchPath(
    const std::vector<std::string>& routeSegments,
    const std::vector<std::string>& urlSegments) const {
    if (routeSegments.size() != urlSegments.size()) return {{}, false};
    RouteParams params;
    for (std::size_t i = 0; i < routeSegments.size(); ++i) {
        const std::string& segment = routeSegments[i];
        if (!segment.empty() && segment[0] == ':') {
            params[segment] = urlSegments[i];
        } else if (segment != urlSegments[i]) {
            return {{}, false};
        }
    }
    return {std::move(params), true};
}

std::optional<RouteMatch> RouteTable::match(const std::string& url, const std::string& method,
                                            const std::string& prefix) const {
    const UrlParts parts = SplitRouteUrl(url, prefix);

    RouteParams query;
    for (const std::string& piece : SplitAt(parts.query, '&')) {
        // "(.*)=(.*)" is greedy: the last "=" separates key and value.
        const auto eq = piece.rfind('=');
        if (eq == std::string::npos) {
            query[std::string()] = std::string();
        } else {
            query[PercentDecode(piece.substr(0, eq))] = PercentDecode(piece.substr(eq + 1));
        }
    }

    std::vector<std::string> segments = SplitUrlPath(parts.path);
    for (auto& segment : segments) segment = PercentDecode(segment);

    for (const Route& route : routes) {
        auto [pathParams, matched] = matchPath(route.segments, segments);
        if (!matched || route.method != method) continue;
        RouteMatch result;
        result.params = std::move(query);
        for (auto& [key, value] : pathParams) result.params.emplace(key, value);  // query wins
        result.handler = route.handler;
        return result;
    }
    return std::nullopt;
}
