#pragma once
// A page's console message as it goes into the log: once, and cut to a bounded length, so a
// page that logs megabytes neither fills the log nor holds up the UI thread that writes it.

#include <cstddef>
#include <string>
#include <string_view>

namespace cef_engine {

inline constexpr std::size_t kConsoleTextMax = 4096;

// The text itself when it is at most kConsoleTextMax bytes; else its first bytes (never half a
// UTF-8 character) and how long it was.
std::string BoundedConsoleText(std::string_view text);

}  // namespace cef_engine
