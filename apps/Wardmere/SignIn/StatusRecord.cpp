/*
 * Turns status numbers into names and back through one table whose order follows the Status enum,
 * so a new status needs its name at the same position.
 */
#include "apps/Wardmere/SignIn/StatusRecord.h"

namespace {
constexpr const char* kNames[] = {"unknown",     "ready",   "busy", "off",
                                  "malfunction", "blocked", "none"};
constexpr std::int32_t kCount = sizeof kNames / sizeof kNames[0];
}  // namespace

std::string StatusRecord::StatusToString(std::int32_t status) {
    return status >= 0 && status < kCount ? kNames[status] : kNames[None];
}

std::int32_t StatusRecord::StatusFromString(const std::string& text) {
    for (std::int32_t i = 0; i < kCount; ++i)
        if (text == kNames[i]) return i;
    return None;
}
