#include "Cindral/HttpUtils.h"

#include <curl/curl.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "Anvelle/Logger.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_idle;
int g_pending = 0;

// Counts a request in flight for WaitForPendingRequests.
class PendingRequest {
public:
    PendingRequest() {
        std::lock_guard lock(g_mutex);
        ++g_pending;
    }
    ~PendingRequest() {
        std::lock_guard lock(g_mutex);
        if (--g_pending == 0) g_idle.notify_all();
    }
};

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

std::string HttpUtils::ProbeUrl() {
    const char* url = std::getenv("WARDMERE_INTERNET_PROBE_URL");
    return url && *url ? url : "http://connectivity-check.ubuntu.com/";
}

bool HttpUtils::HasInternet(int timeoutMs) {
    PendingRequest pending;
    CURL* curl = curl_easy_init();
    if (!curl) {
        QX_LOG("%s", "ERROR: cannot make an HTTP request for the internet check.");
        return false;
    }
    const std::string url = ProbeUrl();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs > 0 ? timeoutMs : 1));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs > 0 ? timeoutMs : 1));
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return result == CURLE_OK && status > 0;
}

void HttpUtils::WaitForPendingRequests() {
    std::unique_lock lock(g_mutex);
    g_idle.wait(lock, [] { return g_pending == 0; });
}
