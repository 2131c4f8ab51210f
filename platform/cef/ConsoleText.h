#pragma once
// A page's console message or script error as it goes into the log: once, and cut to a bounded
// length, so a page that logs megabytes neither fills the log nor holds up the UI thread that
// writes it. How many such lines are written is bounded apart (Anvelle/PageLog.h).

#include <cstddef>
#include <string>
#include <string_view>

namespace cef_engine {

inline constexpr std::size_t kConsoleTextMax = 2048;

// The text itself when it is at most `most` bytes; else its first bytes (never half a UTF-8
// character) and how long it was. For any outside text a log line carries (a server's realm).
std::string BoundedText(std::string_view text, std::size_t most);
inline std::string BoundedConsoleText(std::string_view text) {
    return BoundedText(text, kConsoleTextMax);
}

}  // namespace cef_engine
