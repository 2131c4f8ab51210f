/*
 * Cuts a URL at its first ? or #; npos keeps one without either whole.
 */
#include "apps/Wardmere/Core/LoggableUrl.h"

std::string LoggableUrl(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}
