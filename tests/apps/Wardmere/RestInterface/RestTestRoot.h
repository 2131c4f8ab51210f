#pragma once
// Points the product root at a fresh temporary folder with a network-environment file
// (web-application host given in mixed case, as a configuration may hold it).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Anvelle/NetworkEnvironment.h"

class RestTestRoot {
public:
    explicit RestTestRoot(const std::string& secondHost = "Media.Example.org") {
        root = std::filesystem::temp_directory_path() / ("wm-rest-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "config");
        setenv("WARDMERE_ROOT", root.c_str(), 1);
        std::ofstream(NetworkEnvironment::ConfigFilePath())
            << R"({"services": [{"service": 6, "platform": 0, "host": "App.Example.org"},)"
            << R"( {"service": 17, "platform": 1, "host": ")" << secondHost << R"("}]})";
    }
    ~RestTestRoot() {
        unsetenv("WARDMERE_ROOT");
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;

private:
    static inline int counter = 0;
};
