#pragma once
// What the built-in headless engine keeps of a fetch it ran and of the script text a frame was
// given; the engine's own navigations read them, and its test surface hands them to tests.

#include <cstdint>
#include <map>
#include <string>

#include "cef/CefRequest.h"

namespace cef_engine {

struct FetchResult {
    bool ok = false;                   // headers read and the body read to its end
    cef_errorcode_t error = ERR_NONE;  // why it failed
    std::string failure;               // what failed, in words
    int status = 0;
    std::string statusText;
    std::string mimeType;
    std::string charset;
    std::multimap<std::string, std::string> headers;
    int64_t reportedLength = -1;
    std::string redirectUrl;
    std::string body;
    int reads = 0;  // read calls that delivered bytes
    // First header value by case-insensitive name, or empty.
    std::string Header(const std::string& name) const;
};

struct ScriptRecord {
    std::string code;
    std::string scriptUrl;
    int startLine = 0;
};

}  // namespace cef_engine
