/*
 * Carries the GET and POST exchanges that go over https only. Read and Post both end in Transfer,
 * which differs between them only by the body pointer: null makes a GET. The extra certificate
 * file is shared between threads under g_caMutex.
 */
#include <curl/curl.h>

#include <mutex>

#include "Anvelle/Logger.h"
#include "Cindral/HttpUtils.h"

namespace {
std::mutex g_caMutex;
std::string g_extraCaFile;

// Returning fewer bytes than were offered makes libcurl end the transfer with a write error, which
// Transfer reports as a failure. The check comes before the append, so out never grows past the
// limit; an answer of exactly kMaxAnswerBytes still fits.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    if (out->size() + bytes > HttpUtils::kMaxAnswerBytes) return 0;  // aborts the transfer
    out->append(data, bytes);
    return bytes;
}

std::string UrlWithoutQuery(const std::string& url) {
    // Without a "?" find gives npos, and substr then returns the whole address.
    return url.substr(0, url.find('?'));
}

bool Transfer(const std::string& server, const std::string& path, const std::string* body,
              const std::vector<std::string>& headerLines, std::string& out) {
    out.clear();
    if (server.empty()) return false;
    // The slash is added here, so path is expected without a leading one.
    const std::string url = "https://" + server + "/" + path;
    HttpUtils::PendingRequest pending;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines) headers = curl_slist_append(headers, line.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const std::string proxy = HttpUtils::ProxyForRequests();
    if (!proxy.empty()) curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    // Copied under the lock, so that the mutex is not held during a transfer that may last ten
    // seconds.
    std::string caFile;
    {
        std::lock_guard lock(g_caMutex);
        caFile = g_extraCaFile;
    }
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    if (body) {
        // libcurl keeps only the pointer, so the body must outlive the transfer. The explicit size
        // lets it contain zero bytes, which would otherwise end it early.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl does not copy the header list, so it may be freed only after the transfer has ended.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || status < 200 || status > 299) {
        QX_LOG("HTTP %s %s failed: %s, status %ld", body ? "POST" : "GET",
               UrlWithoutQuery(url).c_str(), curl_easy_strerror(result), status);
        // Drops a partial answer or the text of an error page, so that a failure always leaves out
        // empty.
        out.clear();
        return false;
    }
    return true;
}
}  // namespace

bool HttpUtils::Read(const std::string& server, const std::string& path, std::string& out,
                     const std::vector<std::string>& headerLines) {
    return Transfer(server, path, nullptr, headerLines, out);
}

bool HttpUtils::Post(const std::string& server, const std::string& path, const std::string& body,
                     const std::vector<std::string>& headerLines, std::string& out) {
    return Transfer(server, path, &body, headerLines, out);
}

void HttpUtils::SetExtraTrustedCaFile(const std::string& path) {
    std::lock_guard lock(g_caMutex);
    g_extraCaFile = path;
}
