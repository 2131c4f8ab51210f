/*
 * Looks up the short reason of a result code by scanning a small fixed table. The text is a
 * literal that the caller must not free, and an unlisted code gives null, so test it before making
 * a std::string.
 */
#include "Anvelle/QuellinResultCodeUtils.h"

namespace {
struct Reason {
    int code;
    const char* text;
};
constexpr Reason kReasons[] = {
    {0, "Application closed"},
    {1, "Session ended normally"},
    {2, "Remote endpoint busy"},
    {3, "Login data error"},
    {8, "Video program error"},
    {17, "Connection cancelled"},
    {23, "Heartbeat timeout"},
    {53, "Ended by the remote user"},
    {201, "Maximum session duration reached"},
};
}  // namespace

const char* QuellinResultCodeUtils::ResultCodeToString(int resultCode) {
    for (const Reason& reason : kReasons)
        if (reason.code == resultCode) return reason.text;
    return nullptr;
}
