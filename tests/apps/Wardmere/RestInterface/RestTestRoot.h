#pragma once
// Points the product root at a fresh temporary folder with a network-environment file
// (web-application host given in mixed case, as a configuration may hold it).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "Anvelle/NetworkEnvironment.h"

class RestTestRoot {
public:
    explicit RestTestRoot(const std::string& secondHost = "Media.Example.org") {
        root = std::filesystem::temp_directory_path() / ("wm-rest-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "config");
        if (const char* old = getenv("WARDMERE_ROOT")) previous = old;
        setenv("WARDMERE_ROOT", root.c_str(), 1);
        std::ofstream(NetworkEnvironment::ConfigFilePath())
            << R"({"services": [{"service": 6, "platform": 0, "host": "App.Example.org"},)"
            << R"( {"service": 17, "platform": 1, "host": ")" << secondHost << R"("}]})";
    }
    ~RestTestRoot() {
        if (previous) setenv("WARDMERE_ROOT", previous->c_str(), 1);
        else unsetenv("WARDMERE_ROOT");
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::optional<std::string> previous;

private:
    static inline int counter = 0;
};
