/*
 * Reads the proxy list from an INI file, resolves the preferred index to a host and measures which
 * hosts accept a connection. The index is shared by the whole process, while each CefProxyUtils
 * holds the list as it was when constructed. A measurement copies the hosts, probes them in turn
 * on a worker thread and then swaps in the complete result, so readers see the previous results
 * until the new ones are ready.
 */
#include "Kestwin/CefProxyUtils.h"

#include <curl/curl.h>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/IniUtils.h"

ObservableProxyIndex CefProxyUtils::s_preferredCefProxyIndex;

unsigned ObservableProxyIndex::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_value;
}

void ObservableProxyIndex::Set(unsigned value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_value = value;
}

CefProxyUtils::CefProxyUtils(const std::filesystem::path& genericIniPath,
                             const NetworkEnvironmentConfig&) {
    int count = 0;
    IniUtils::ReadValue<int>(genericIniPath, "CefProxy", "NumProxyServers", &count, 0, 1024);
    for (int i = 1; i <= count; ++i) {
        std::string domain;
        IniUtils::ReadValue<std::string>(genericIniPath, "CefProxy",
                                         "ProxyServer" + std::to_string(i), &domain, std::string(),
                                         1024);
        // Stopping at the gap keeps list positions equal to the INI numbers. With servers 1 and 3
        // set and 2 empty, skipping would make server 3 answer to index 2; instead the list holds
        // server 1 alone.
        if (domain.empty()) {
            QX_LOG("WARNING: proxy server %d of %d is not configured; the list ends before it.", i,
                   count);
            break;
        }
        m_domains.push_back(domain);
    }
}

std::string CefProxyUtils::GetProxyServerDomain(unsigned index) const {
    // Index 0 (no proxy) is refused here, before the subtraction below could wrap around.
    if (index < 1 || index > m_domains.size()) return {};
    return m_domains[index - 1];
}

std::string CefProxyUtils::GetPreferredProxyServerDomain() const {
    return GetProxyServerDomain(s_preferredCefProxyIndex.Get());
}

CefProxyReachabilityResults& CefProxyReachabilityResults::inst() {
    static CefProxyReachabilityResults results;
    return results;
}

CefProxyReachabilityResults::~CefProxyReachabilityResults() {
    if (m_thread.joinable()) m_thread.join();
}

void CefProxyReachabilityResults::RefreshReachabilityResults() {
    // Assigning to a std::thread that is still joinable ends the process, so the previous worker
    // is joined first. The caller therefore blocks while an earlier measurement runs.
    if (m_thread.joinable()) m_thread.join();
    CefProxyUtils proxies(IniUtils::GetGenericIniPath(), NetworkEnvironment::Inst().GetConfig());
    std::vector<std::string> domains;
    for (unsigned i = 1; i <= proxies.GetNumProxyServers(); ++i)
        domains.push_back(proxies.GetProxyServerDomain(i));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the thread exists, so that a WaitForResults call right after this method
        // cannot mistake the new measurement for a finished one.
        m_running = true;
    }
    m_thread = std::thread([this, domains] {
        std::vector<Result> results;
        for (const auto& domain : domains) {
            CURL* curl = curl_easy_init();
            bool reachable = false;
            if (curl) {
                const std::string url = "https://" + domain + "/";
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                // Stops once the connection is set up and sends no request, so the server's HTTP
                // status plays no part.
                curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
                curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
                // Keeps libcurl from using signals for its time-outs, which is unsuitable on a
                // worker thread.
                curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
                reachable = curl_easy_perform(curl) == CURLE_OK;
                curl_easy_cleanup(curl);
            }
            QX_LOG("Proxy server %s is %s.", domain.c_str(),
                   reachable ? "reachable" : "not reachable");
            results.push_back({domain, reachable});
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results = std::move(results);
            m_running = false;
        }
        m_cv.notify_all();
    });
}

bool CefProxyReachabilityResults::WaitForResults(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns true at once when no measurement is running, even if none was ever started.
    return m_cv.wait_for(lock, timeout, [this] { return !m_running; });
}

std::vector<CefProxyReachabilityResults::Result> CefProxyReachabilityResults::GetResults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_results;
}
