#pragma once
// Points WARDMERE_ROOT at a fresh temporary folder while it lives and removes the folder after,
// so a test's product folders, INI files, registry and sockets are its own. The one helper for
// this in the tests; the previous root (the test process's own) comes back afterwards, since
// objects that outlive a test (theApp) keep writing there.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempProductRoot {
public:
    TempProductRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wardmere-test-XXXXXX").string();
        if (const char* made = ::mkdtemp(pattern.data())) m_path = made;
        if (const char* old = ::getenv("WARDMERE_ROOT")) m_previous = old, m_hadPrevious = true;
        ::setenv("WARDMERE_ROOT", m_path.c_str(), 1);
    }
    ~TempProductRoot() {
        if (m_hadPrevious)
            ::setenv("WARDMERE_ROOT", m_previous.c_str(), 1);
        else
            ::unsetenv("WARDMERE_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempProductRoot(const TempProductRoot&) = delete;
    TempProductRoot& operator=(const TempProductRoot&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Writes the network-environment configuration (config/NetworkEnvironment.json).
    void WriteNetworkEnvironment(const std::string& json) const {
        std::filesystem::create_directories(m_path / "config");
        std::ofstream(m_path / "config" / "NetworkEnvironment.json") << json;
    }

private:
    std::filesystem::path m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};
