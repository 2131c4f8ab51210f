#pragma once
// The product's small HTTP helpers (libcurl): is the internet reachable, and waiting for
// requests still in flight at exit.

#include <string>

class HttpUtils {
public:
    // True when a HEAD request to the probe address gets any HTTP answer within timeoutMs.
    // The probe is $WARDMERE_INTERNET_PROBE_URL, else http://connectivity-check.ubuntu.com/.
    static bool HasInternet(int timeoutMs);
    // Blocks until every request started through HttpUtils has ended.
    static void WaitForPendingRequests();
    static std::string ProbeUrl();
};
