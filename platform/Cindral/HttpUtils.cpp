#include "Cindral/HttpUtils.h"

#include <curl/curl.h>
#include <mutex>

namespace {
std::mutex g_mutex;
std::string g_probeUrl = "https://www.debian.org/";

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }
}  // namespace

bool HttpUtils::Answers(const std::string& url, int timeoutMs) {
    if (url.empty()) return false;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return result == CURLE_OK && status > 0;
}

bool HttpUtils::HasInternet(int timeoutMs) {
    std::string url;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        url = g_probeUrl;
    }
    return Answers(url, timeoutMs);
}

void HttpUtils::SetInternetProbeUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_probeUrl = url;
}
