#pragma once
// Small HTTP questions the station asks before it opens online pages.

#include <string>

class HttpUtils {
public:
    // True when an HTTPS address answers within the time (any HTTP answer counts): the given
    // one, or by default the well-known address set by SetInternetProbeUrl.
    static bool HasInternet(int timeoutMs);
    static bool Answers(const std::string& url, int timeoutMs);
    // The address HasInternet asks ("https://www.debian.org/" at start).
    static void SetInternetProbeUrl(const std::string& url);
};
