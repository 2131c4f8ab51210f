#pragma once
// Points WARDMERE_ROOT at a fresh temporary folder while it lives and removes the folder after,
// so a test's product folders, INI files, registry and sockets are its own. The one helper for
// this in the tests; the previous root (the test process's own) comes back afterwards, since
// objects that outlive a test (theApp) keep writing there. The desktop's data and configuration
// folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME: URL-protocol entries, default applications) lie in
// the root too, so a test never reaches the user's desktop.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TempProductRoot {
public:
    TempProductRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wardmere-test-XXXXXX").string();
        if (const char* made = ::mkdtemp(pattern.data())) m_path = made;
        Point("WARDMERE_ROOT", m_path);
        Point("XDG_DATA_HOME", m_path);
        Point("XDG_CONFIG_HOME", m_path / "xdg-config");
    }
    ~TempProductRoot() {
        for (const auto& [name, previous] : m_previous) {
            if (previous)
                ::setenv(name.c_str(), previous->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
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
    void Point(const std::string& name, const std::filesystem::path& value) {
        const char* old = ::getenv(name.c_str());
        m_previous.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::filesystem::path m_path;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_previous;
};
