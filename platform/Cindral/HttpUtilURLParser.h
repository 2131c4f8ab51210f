#pragma once
// Splits an absolute URL ("scheme://[user@]host[:port][/path][?query][#fragment]") into its
// parts. Text without "://" after a scheme of letters, digits, '+', '-' or '.' is not a URL:
// every part is empty. The host keeps its letter case; callers compare as they need.

#include <string>

class HttpUtilURLParser {
public:
    explicit HttpUtilURLParser(const std::string& url);

    bool IsValid() const { return m_valid; }
    const std::string& GetProtocol() const { return m_protocol; }  // "https"
    const std::string& GetDomain() const { return m_domain; }      // host, without port
    const std::string& GetPort() const { return m_port; }          // digits, or empty
    const std::string& GetPath() const { return m_path; }          // "/..." or empty
    const std::string& GetQuery() const { return m_query; }        // without "?"

    static std::string GetDomain(const std::string& url) { return HttpUtilURLParser(url).m_domain; }

private:
    bool m_valid = false;
    std::string m_protocol, m_domain, m_port, m_path, m_query;
};
