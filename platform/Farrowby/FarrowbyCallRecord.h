#pragma once
// How Farrowby's calls are recorded for its test surface (Calls, CallsNamed): the arguments as
// texts, Record, and FARROWBY_RECORD for a call that takes the lock only to record itself. For
// the files that define Farrowby's calls only.

#include <charconv>
#include <string>
#include <system_error>

#include "Farrowby/Farrowby.h"

namespace farrowby_calls {

inline std::string ToText(bool v) {
    return v ? "true" : "false";
}
inline std::string ToText(int v) {
    return std::to_string(v);
}
inline std::string ToText(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "nan";
}
inline std::string ToText(float v) {
    return ToText(static_cast<double>(v));
}
inline std::string ToText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

inline std::string ToText(const std::string& v) {
    return v;
}

}  // namespace farrowby_calls

template <typename... Args>
void Farrowby::Record(const char* name, const Args&... args) {
    // Caller holds m_mutex.
    m_calls.push_back(FarrowbyCall{name, {farrowby_calls::ToText(args)...}});
}

#define FARROWBY_RECORD(...)            \
    do {                                \
        std::lock_guard lock_(m_mutex); \
        Record(__VA_ARGS__);            \
    } while (0)
