#pragma once
// The browser proxy servers the station may route the browsers through, the page's preferred
// choice among them, and their reachability.
//
// The list lives in the generic INI, section [CefProxy]: NumProxyServers=n and
// ProxyServer1..ProxyServern=<host>. The preferred index (1..n; 0 = no proxy) is an
// observable value: writers store a changed value and notify; every CefSimpleHandler observes
// it and keeps its proxy-enabled flag from it.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/Subject.h"

class NetworkEnvironmentConfig;

class ObservableProxyIndex : public Subject {
public:
    unsigned Get() const;
    // Stores the value; observers hear of it through Notify.
    void Set(unsigned value);

private:
    mutable std::mutex m_mutex;
    unsigned m_value = 0;
};

class CefProxyUtils {
public:
    CefProxyUtils(const std::filesystem::path& genericIniPath,
                  const NetworkEnvironmentConfig& config);
    unsigned GetNumProxyServers() const { return static_cast<unsigned>(m_domains.size()); }
    // index 1..n; empty outside.
    std::string GetProxyServerDomain(unsigned index) const;
    // The preferred proxy's host when the preferred index names one, else empty.
    std::string GetPreferredProxyServerDomain() const;

    static ObservableProxyIndex s_preferredCefProxyIndex;

private:
    std::vector<std::string> m_domains;
};

// Reachability of each listed proxy (TCP connection to port 443 within two seconds), measured
// on a thread of its own. Lifetime: the process.
class CefProxyReachabilityResults {
public:
    struct Result {
        std::string domain;
        bool reachable = false;
    };
    static CefProxyReachabilityResults& inst();
    ~CefProxyReachabilityResults();
    // Starts a new measurement of the proxies listed now (a running one finishes first).
    void RefreshReachabilityResults();
    // Waits for the running measurement; false on time-out.
    bool WaitForResults(std::chrono::milliseconds timeout);
    std::vector<Result> GetResults();

private:
    CefProxyReachabilityResults() = default;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_running = false;
    std::thread m_thread;
    std::vector<Result> m_results;
};
