#pragma once
// The one form in which a URL goes into a log. Queries and fragments carry patient data,
// authorization codes and tokens, and a data: URL carries the document itself, so none of them
// is logged; what is left is cut to a bounded length.

#include <string>
#include <string_view>

namespace os {

// The URL up to its first "?" or "#" (a data: URL up to its first ","), at most
// kLoggableUrlMax bytes followed by "..." when longer.
std::string LoggableUrl(std::string_view url);

inline constexpr std::size_t kLoggableUrlMax = 512;

}  // namespace os
