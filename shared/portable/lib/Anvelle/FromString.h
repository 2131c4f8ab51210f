#pragma once
// Whole-text conversion of a number received as text ("42", "+7", "-3"): no blanks, nothing
// after the digits, within the type's range. A failure is logged and gives an empty result.

#include <boost/lexical_cast.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "Cindral/LoggerWin32.h"

namespace AnvelleDetail {
// Type names as the log has always shown them.
template <typename T>
const char* FromStringTypeName() {
    if constexpr (std::is_same_v<T, long long>)
        return "__int64";
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return "unsigned __int64";
    else if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, unsigned int>)
        return "unsigned int";
    else
        return typeid(T).name();
}
}  // namespace AnvelleDetail

template <typename T>
std::optional<T> FromString(const std::string& text) {
    try {
        return boost::lexical_cast<T>(text);
    } catch (const boost::bad_lexical_cast&) {
        if (Logger* logger = LoggerWin32::inst()) {
            const std::string message = "FromString() failed casting \"" + text + "\" to " +
                                        AnvelleDetail::FromStringTypeName<T>();
            logger->LogText(__FILE__, 26, "FromString", message);
        }
        return std::nullopt;
    }
}
