/*
 * Cuts addresses into the parts that requests are routed and compared by, working on plain strings
 * without decoding them. SplitUrl makes the basic cut, and OriginOf relies on its check before
 * cutting again to keep the port. SameDocument compares two addresses through WithoutFragment.
 * Nothing here keeps state between calls.
 */
#include "cef/EngineUrl.h"

#include <algorithm>
#include <cctype>

#include "os/Text.h"

namespace cef_engine {

std::string LowerAscii(std::string text) {
    return os::ToLower(text);
}

bool SplitUrl(const std::string& url, std::string& scheme, std::string& host) {
    const auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    scheme = LowerAscii(url.substr(0, colon));
    const auto start = colon + 3;
    auto end = url.find_first_of("/?#", start);
    std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' ends the user information, so "a@b@host" gives "host".
    const auto at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    // The port follows the last colon, unless that colon is inside an IPv6 literal ("[::1]").
    const auto port = authority.rfind(':');
    const auto literalEnd = authority.rfind(']');
    if (port != std::string::npos && (literalEnd == std::string::npos || port > literalEnd))
        authority = authority.substr(0, port);
    host = LowerAscii(authority);
    return true;
}

std::string OriginOf(const std::string& url) {
    std::string scheme, host;
    if (!SplitUrl(url, scheme, host)) return {};
    const auto start = url.find("://") + 3;
    // Without a path the count is npos minus start, still huge, and substr stops at the end of the
    // text.
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    const auto at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    return scheme + "://" + LowerAscii(authority);
}

std::string WithoutFragment(const std::string& url) {
    return url.substr(0, url.find('#'));
}

bool SameDocument(const std::string& from, const std::string& to) {
    // The target needs a '#' of its own: going from "p#a" to "p" is a full load.
    return to.find('#') != std::string::npos && WithoutFragment(from) == WithoutFragment(to);
}

}  // namespace cef_engine
