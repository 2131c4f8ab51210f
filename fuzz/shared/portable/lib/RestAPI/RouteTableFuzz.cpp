// The route table against outside request URLs: URL splitting, percent-decoding and matching.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/portable/lib/RestAPI/RouteTable.h"

namespace {
const std::string kPrefix = "https://vixa";

Route MakeRoute(std::vector<std::string> segments, std::string method) {
    return Route{[](const Request&) { return Response({}, "text/plain"); }, std::move(segments),
                 std::move(method)};
}

const RouteTable& Table() {
    static const RouteTable table(std::vector<Route>{
        MakeRoute({"app", "session-info"}, "GET"),
        MakeRoute({"app", "session-info", ":id"}, "GET"),
        MakeRoute({"app", "startSession"}, "POST"),
        MakeRoute({"app", ":controller", ":id", "edit"}, "GET"),
        MakeRoute({"", "oauth"}, "GET"),
    });
    return table;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the method, the rest is the URL (with and without the prefix).
    const std::string method = size > 0 && (data[0] & 1) ? "POST" : "GET";
    const std::string url =
        size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
    SplitUrlPath(url);
    PercentDecode(url);
    SplitRouteUrl(url, kPrefix);
    Table().match(url, method, kPrefix);
    Table().match(kPrefix + "/" + url, method, kPrefix);
    return 0;
}
