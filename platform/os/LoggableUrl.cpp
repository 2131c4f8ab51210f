#include "os/LoggableUrl.h"

#include "os/Text.h"

namespace os {

std::string LoggableUrl(std::string_view url) {
    const bool data = url.size() >= 5 && EqualsNoCase(url.substr(0, 5), "data:");
    std::string_view kept = url.substr(0, url.find_first_of(data ? ",?#" : "?#"));
    if (kept.size() <= kLoggableUrlMax) return std::string(kept);
    return std::string(kept.substr(0, kLoggableUrlMax)) + "...";
}

}  // namespace os
