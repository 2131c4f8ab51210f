#pragma once
// One REST call of the page as a controller sees it. Built once per request by the resource
// handler (or the route handler), then owned by the task that runs the route.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Json {
class Value;
}

struct Request {
    // Query pairs and ":name" path values, percent-decoded; a path key keeps its colon.
    std::unordered_map<std::string, std::string> params;
    // Bytes of the single post-data element; empty otherwise.
    std::vector<std::uint8_t> body;
    // The full URL as the engine reports it (not decoded).
    std::string url;

    // The body parsed as JSON with the reader's default settings; a null value when the body
    // is empty, not JSON, or the parser throws. Never throws.
    Json::Value GetJsonBody() const;

    // The parameter's value, or the empty text when absent.
    std::string Param(const std::string& key) const;
};
