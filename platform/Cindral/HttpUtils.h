#pragma once
// The station's HTTP client settings, book-keeping and reachability questions (the requests
// themselves go out through libcurl where they are made, e.g. the fleet monitor).
//
// Proxy: one HTTP proxy (host and port) for every request of the product, stored in the
// [Proxy] section of Network.ini (keys Host and Port) so that all of the product's processes
// use the same one. An empty host means no proxy.
// Pending requests: every request in flight holds a PendingRequest; WaitForPendingRequests
// lets the exit wait until the last one has ended.

#include <cstdint>
#include <string>
#include <vector>

#include "win32/Types.h"

class HttpUtils {
public:
    static constexpr std::uint32_t MAX_PORT = 65535;

    // ---- One GET request (HttpUtilsRead.cpp) ----
    // Time-outs in milliseconds: for the connection, and for the answer once connected (the
    // whole request is bounded by their sum). 0 leaves libcurl's default.
    void SetTimeout(DWORD connectMs, DWORD readMs);
    // With true, an error status (400 and above) still has its body read into the response.
    void SetReadResponseOnError(bool read);
    // GETs host + path (host may carry its port); secure chooses https, else http. Redirects
    // are not followed: their status is the answer. True when an HTTP answer below 400 came
    // (or any answer, with SetReadResponseOnError). The status is kept for GetStatusCode.
    bool Read(const std::string& host, const std::string& path, std::string& response, bool secure);
    // The HTTP status of the last Read; 0 when no answer came (refused, timed out).
    int GetStatusCode() const { return m_statusCode; }

    // ---- Proxy (HttpUtilsProxy.cpp) ----
    // Reads the stored proxy; no proxy gives an empty host and port 0. The bypass flag and the
    // last argument are accepted for callers and have no effect. False when the store cannot be
    // read.
    static bool GetProxySettings(std::string& host, std::uint32_t& port, int bypassFlag, bool flag);
    // Stores the proxy. An empty host clears it (the port must then be 0). False, with nothing
    // stored, for a host that is not a host name or address (letters, digits, '.', '-', '_',
    // or a bracketed IPv6 address), a port above MAX_PORT, a host without a port, or when the
    // store cannot be written.
    static bool SetProxySettings(const std::string& host, std::uint32_t port);
    // "host:port" for libcurl's CURLOPT_PROXY; empty when no proxy is set.
    static std::string ProxyForRequests();

    // ---- Pending requests (HttpUtilsPending.cpp) ----
    // Held by a request for as long as it is in flight.
    class PendingRequest {
    public:
        PendingRequest();
        ~PendingRequest();
        PendingRequest(const PendingRequest&) = delete;
        PendingRequest& operator=(const PendingRequest&) = delete;
    };
    static int PendingRequestCount();
    // Waits until no request is in flight, at most timeoutMs; false (logged) after the time-out.
    static bool WaitForPendingRequests(DWORD timeoutMs = 30000);
    // ---- Reachability (HttpUtils.cpp) ----
    // True when an HTTPS address answers within the time (any HTTP answer counts): the given
    // one, or by default the well-known address set by SetInternetProbeUrl.
    static bool HasInternet(int timeoutMs);
    static bool Answers(const std::string& url, int timeoutMs);
    // The address HasInternet asks: the one set here, else $WARDMERE_INTERNET_PROBE_URL, else
    // http://connectivity-check.ubuntu.com/.
    static void SetInternetProbeUrl(const std::string& url);
    static std::string ProbeUrl();

    // ---- Requests (HttpUtilsTransfer.cpp) ----
    // GET https://<server>/<path> into out; Post sends body the same way. Always https: these
    // exchanges carry sign-on secrets. headerLines ("Name: value") go with the request. True
    // for a 2xx answer read whole (at most kMaxAnswerBytes). URLs are logged without their
    // query; bodies and answers never.
    static bool Read(const std::string& server, const std::string& path, std::string& out,
                     const std::vector<std::string>& headerLines = {});
    static bool Post(const std::string& server, const std::string& path, const std::string& body,
                     const std::vector<std::string>& headerLines, std::string& out);
    static constexpr size_t kMaxAnswerBytes = 1024 * 1024;
    // A further certificate authority trusted by Read and Post (the tests' loopback server);
    // empty: the system's store only.
    static void SetExtraTrustedCaFile(const std::string& path);

private:
    DWORD m_connectTimeoutMs = 0;
    DWORD m_readTimeoutMs = 0;
    bool m_readResponseOnError = false;
    int m_statusCode = 0;
};
