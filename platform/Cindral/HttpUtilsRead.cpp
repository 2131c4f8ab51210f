/*
 * Makes one GET request with the time-outs and error rule set on the object beforehand, and leaves
 * the status behind for GetStatusCode. The answer reaches the caller's string only on success;
 * otherwise that string is empty.
 */
#include <curl/curl.h>

#include "Anvelle/Logger.h"
#include "Cindral/HttpUtils.h"

namespace {
size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}
}  // namespace

void HttpUtils::SetTimeout(DWORD connectMs, DWORD readMs) {
    m_connectTimeoutMs = connectMs;
    m_readTimeoutMs = readMs;
}

void HttpUtils::SetReadResponseOnError(bool read) {
    m_readResponseOnError = read;
}

bool HttpUtils::Read(const std::string& host, const std::string& path, std::string& response,
                     bool secure) {
    // Reset before the first early return, so a failed call never shows the status of the one
    // before.
    m_statusCode = 0;
    response.clear();
    if (host.empty()) return false;
    PendingRequest pending;
    CURL* curl = curl_easy_init();
    if (!curl) {
        QX_LOG("%s", "ERROR: cannot make an HTTP request.");
        return false;
    }
    const std::string url = (secure ? "https://" : "http://") + host + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (m_connectTimeoutMs)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeoutMs));
    // With 2000 ms to connect and 5000 ms to read, the whole request may take 7000 ms. With only
    // one of them set, that one alone bounds the whole request.
    if (m_connectTimeoutMs || m_readTimeoutMs)
        curl_easy_setopt(
            curl, CURLOPT_TIMEOUT_MS,
            static_cast<long>(m_connectTimeoutMs) + static_cast<long>(m_readTimeoutMs));
    const std::string proxy = ProxyForRequests();
    if (!proxy.empty()) curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Stored before the checks below, so that a caller can still learn of a 404 when the result is
    // false.
    m_statusCode = static_cast<int>(status);
    if (result != CURLE_OK || status == 0) return false;
    if (status >= 400 && !m_readResponseOnError) return false;
    response = std::move(body);
    return true;
}
