#pragma once
// The one form in which a URL goes into a log. Queries and fragments carry patient data,
// authorization codes and tokens, the user part of an address ("https://user:password@host/")
// a password, a javascript: address its script and a data: URL the document itself, so none of
// them is logged; what is left is cut to a bounded length.

#include <string>
#include <string_view>

namespace os {

// The URL up to its first "?" or "#" (a data: URL up to its first ","), without the user part
// of its host; a javascript: URL as its scheme alone. At most kLoggableUrlMax bytes (never half
// a UTF-8 character) followed by "..." when longer.
std::string LoggableUrl(std::string_view url);

inline constexpr std::size_t kLoggableUrlMax = 512;

}  // namespace os
