#pragma once
// A temporary product root whose network environment gives the web application's host in
// mixed case, as a configuration may hold it.

#include <string>

#include "support/TempProductRoot.h"

class RestTestRoot : public TempProductRoot {
public:
    explicit RestTestRoot(const std::string& secondHost = "Media.Example.org") {
        WriteNetworkEnvironment(
            std::string(
                R"({"services": [{"service": 6, "platform": 0, "host": "App.Example.org"},)") +
            R"( {"service": 17, "platform": 1, "host": ")" + secondHost + R"("}]})");
    }
    const std::filesystem::path root = Path();
};
