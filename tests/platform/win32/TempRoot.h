#pragma once
// Points WARDMERE_ROOT at a fresh temporary folder for one test and removes it afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>

class TempRoot {
public:
    TempRoot() {
        char pattern[] = "/tmp/wm-win32-XXXXXX";
        m_path = mkdtemp(pattern);
        if (const char* old = std::getenv("WARDMERE_ROOT")) m_previous = old;
        setenv("WARDMERE_ROOT", m_path.c_str(), 1);
    }
    ~TempRoot() {
        if (m_previous.empty()) unsetenv("WARDMERE_ROOT");
        else setenv("WARDMERE_ROOT", m_previous.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::string m_previous;
};
