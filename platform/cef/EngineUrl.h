#pragma once
// The parts of an address both engines route requests by: scheme and host, lower-case, as the
// scheme-handler registrations are keyed.

#include <string>

namespace cef_engine {

// ASCII lower case (scheme and host names are ASCII; other bytes are left as they are): the
// OS layer's os::ToLower, under the name the engine's callers use.
std::string LowerAscii(std::string text);

// Splits "scheme://[user@]host[:port]/path" into lower-case scheme and host; false when the
// text is not such an address.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host);

// "scheme://host[:port]" of an address, lower-case and without user information, as origins
// are compared; empty when the text is not such an address.
std::string OriginOf(const std::string& url);

// The address without its fragment ("#..."), as documents are told apart.
std::string WithoutFragment(const std::string& url);

// Whether going from one address to the other only changes the fragment, which keeps the
// document (and asks nothing before it unloads).
bool SameDocument(const std::string& from, const std::string& to);

}  // namespace cef_engine
