#pragma once
// What a route answers: status, MIME type and the bytes sent as they are.

#include <cstdint>
#include <string>
#include <vector>

namespace Json {
class Value;
}

struct Response {
    Response(std::vector<std::uint8_t> bytes, std::string type)
        : contentType(std::move(type)), body(std::move(bytes)) {}

    // Status 200, "application/json", the value as the default stream writer writes it
    // (tab-indented, 17 significant digits, non-ASCII escaped, no trailing newline).
    static Response FromJson(const Json::Value& value);

    // Status 204, "text/plain", no body: the answer of routes that report nothing.
    static Response NoContent();

    std::int32_t status = 200;
    std::string contentType;
    std::vector<std::uint8_t> body;
};
