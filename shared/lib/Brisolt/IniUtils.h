#pragma once
// Typed INI access: IniUtils::ReadValue, IniUtils::WriteValue and IniUtils::ParseValue, the member
// templates that Brisolt's IniUtils declares. Include this header (not Brisolt/IniUtils.h) to
// read or write keys. Values in use: bool ("1"/"0"), int, unsigned int, unsigned long (32-bit
// values), long long (write), std::string and C strings (write).
//
// Log lines and verify reports carry fixed line numbers so that they read the same whatever
// this file looks like.

#include <cstring>
#include <exception>
#include <ios>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "Brisolt/IniUtils.h"

namespace IniUtilsDetail {
enum LogLine : int {
    kReadAllocation = 71,
    kReadZeroBuffer = 77,
    kReadException = 82,
    kReadUnknownException = 86,
    kWriteException = 122,
    kWriteUnknownException = 127,
    kParseFailure = 356,
};

template <typename... Args>
void Log(int line, const char* function, const char* format, Args... args) {
    if (Logger* logger = Logger::Instance())
        logger->LogFormat(__FILE__, line, function, format, args...);
}

// Formatted extraction turns "-1" into the largest value of an unsigned type: refuse the sign.
inline bool StartsWithMinus(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\v\f\r");
    return first != std::string_view::npos && text[first] == '-';
}
}  // namespace IniUtilsDetail

template <typename T>
bool IniUtils::ParseValue(std::string_view text, T* value) {
    std::istringstream valueStream{std::string(text)};
    T parsed{};
    valueStream >> parsed;
    if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
        if (IniUtilsDetail::StartsWithMinus(text)) valueStream.setstate(std::ios::failbit);
    }
    if constexpr (std::is_same_v<T, unsigned long> && sizeof(unsigned long) > 4) {
        // Settings read as unsigned long are 32-bit values: a larger number overflows.
        if (parsed > 0xFFFFFFFFul) valueStream.setstate(std::ios::failbit);
    }
    if (valueStream.fail()) {
        QxhVerifyFail("!valueStream.fail()", __FILE__, IniUtilsDetail::kParseFailure, nullptr);
        return false;
    }
    if (value) *value = parsed;
    return true;
}

template <typename T>
bool IniUtils::ReadValue(const std::filesystem::path& file, std::string_view section,
                         std::string_view key, T* value, const T& defaultValue, size_t bufferSize) {
    const T fallback = defaultValue;  // output and default may name one variable
    const auto useDefault = [&] {
        if (value) *value = fallback;
        return false;
    };
    if (bufferSize == 0) {
        IniUtilsDetail::Log(IniUtilsDetail::kReadZeroBuffer, "IniUtils::ReadValue",
                            "Zero size buffer request is unexpected.");
        return useDefault();
    }
    try {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[bufferSize]());
        if (!buffer) {
            IniUtilsDetail::Log(
                IniUtilsDetail::kReadAllocation, "IniUtils::ReadValue",
                "Failed to allocate the full buffer of %zu bytes. Only allocated %zu bytes.",
                bufferSize, static_cast<size_t>(0));
            return useDefault();
        }
        if (PrivateProfileString(section, key, "", buffer.get(), bufferSize, file) == 0)
            return useDefault();
        const std::string_view text(buffer.get(), ::strnlen(buffer.get(), bufferSize));
        if constexpr (std::is_same_v<T, std::string>) {
            if (!value) return false;
            *value = std::string(text);
            return true;
        } else {
            T parsed{};
            if (!ParseValue(text, &parsed)) return useDefault();
            if (!value) return false;
            *value = parsed;
            return true;
        }
    } catch (const std::exception& e) {
        IniUtilsDetail::Log(IniUtilsDetail::kReadException, "IniUtils::ReadValue",
                            "Failed with exception: %s.", e.what());
    } catch (...) {
        IniUtilsDetail::Log(IniUtilsDetail::kReadUnknownException, "IniUtils::ReadValue",
                            "Failed with unkown exception.");
    }
    return useDefault();
}

template <typename T>
bool IniUtils::WriteValue(const std::filesystem::path& file, const std::string& section,
                          const std::string& key, const T& value) {
    try {
        if constexpr (std::is_pointer_v<T>) {
            if (!value) return false;  // a null text is nothing to store
        }
        std::ostringstream valueStream;
        valueStream.precision(4);
        valueStream << std::fixed << value;
        return PrivateProfileString(section, key, valueStream.str(), file);
    } catch (const std::exception& e) {
        IniUtilsDetail::Log(IniUtilsDetail::kWriteException, "IniUtils::WriteValue",
                            "Failed with exception: %s.\n", e.what());
    } catch (...) {
        IniUtilsDetail::Log(IniUtilsDetail::kWriteUnknownException, "IniUtils::WriteValue",
                            "Failed with unkown exception.\n");
    }
    return false;
}
