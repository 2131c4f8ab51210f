/*
 * Tells whether a web address can be reached by sending one HEAD request through libcurl.
 * HasInternet takes its address from ProbeUrl and passes it to Answers, which can also be asked
 * directly about another address. The address set at run time is shared between threads under
 * g_mutex.
 */
#include "Cindral/HttpUtils.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "Anvelle/Logger.h"

namespace {
std::mutex g_mutex;
std::string g_probeUrl;  // empty: the configured one

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}
}  // namespace

bool HttpUtils::Answers(const std::string& url, int timeoutMs) {
    if (url.empty()) return false;
    PendingRequest pending;
    CURL* curl = curl_easy_init();
    if (!curl) {
        QX_LOG("%s", "ERROR: cannot make an HTTP request for the internet check.");
        return false;
    }
    // libcurl takes a total time-out of 0 as no limit, so zero and negative values become 1 ms.
    const long limit = static_cast<long>(timeoutMs > 0 ? timeoutMs : 1);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limit);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limit);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A 404 or 500 still proves that something answered, so the status only has to be non-zero.
    return result == CURLE_OK && status > 0;
}

bool HttpUtils::HasInternet(int timeoutMs) {
    return Answers(ProbeUrl(), timeoutMs);
}

std::string HttpUtils::ProbeUrl() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_probeUrl.empty()) return g_probeUrl;
    }
    const char* url = std::getenv("WARDMERE_INTERNET_PROBE_URL");
    // A variable that is set but empty counts as unset.
    return url && *url ? url : "http://connectivity-check.ubuntu.com/";
}

void HttpUtils::SetInternetProbeUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_probeUrl = url;
}
