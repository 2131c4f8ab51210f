#pragma once
// Small text helpers the layers above share.

#include <string>
#include <string_view>

namespace os {

// ASCII lower case (bytes above 127 stay as they are, whatever the locale).
std::string ToLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// The text begins with the prefix, in any case ("MAILTO:" and "mailto:" alike).
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Scheme "://" host of a URL, the host ending at "/", "?", "#" or a port's ":"; empty when the
// text has no "://". Both the command pipe and the route handler match a URL against it, so
// they see the same path.
std::string UrlPrefix(std::string_view url);

}  // namespace os
