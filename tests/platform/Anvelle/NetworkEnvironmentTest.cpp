#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Anvelle/NetworkEnvironment.h"
#include "support/TempProductRoot.h"

namespace fs = std::filesystem;

TEST(NetworkEnvironment, ReadsServicesFromTheFileUnderTheProductRoot) {
    TempProductRoot tempRoot;
    const fs::path root = tempRoot.Path();
    EXPECT_EQ(NetworkEnvironment::Inst().GetConfig().GetHost(5, 1), "");  // no file yet

    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "NetworkEnvironment.json") << R"({
      "services": [
        {"service": 5, "platform": 1, "host": "id.example.org", "clientId": "station", "clientSecret": "s3"},
        {"service": 3, "platform": 0, "host": "127.0.0.1:8080", "scheme": "http"}
      ],
      "dummyPasswords": {"9": "WMX2:abc"},
      "domains": {"2": "example.org"}
    })";
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    EXPECT_EQ(config.GetHost(5, 1), "id.example.org");
    EXPECT_EQ(config.GetHost(5, 0), "");
    EXPECT_EQ(config.GetScheme(5, 1), "https");
    EXPECT_EQ(config.GetScheme(3, 0), "http");
    EXPECT_EQ(config.GetClientId(5, 1), "station");
    EXPECT_EQ(config.GetClientSecret(5, 1), "s3");
    EXPECT_EQ(config.GetDummyPassword(9), "WMX2:abc");
    EXPECT_EQ(config.GetDummyPassword(8), "");
    EXPECT_EQ(config.GetDomain(2), "example.org");

    NetworkEnvironmentConfig bad;
    EXPECT_FALSE(bad.LoadFromJson(R"({"services": [{"service": "x"}]})"));
    EXPECT_FALSE(bad.LoadFromJson("not json"));
    EXPECT_EQ(bad.GetHost(5, 1), "");
}
