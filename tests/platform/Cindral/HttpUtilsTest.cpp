// Proxy settings of the HTTP client and the wait for requests in flight.

#include <gtest/gtest.h>

#include <thread>

#include "Cindral/HttpUtils.h"
#include "tests/support/TempProductRoot.h"

TEST(HttpUtilsTest, ProxyRoundTripsThroughTheStoreAndClears) {
    TempProductRoot root;
    std::string host = "stale";
    std::uint32_t port = 7;
    ASSERT_TRUE(HttpUtils::GetProxySettings(host, port, 0, true));  // nothing stored yet
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0u);

    ASSERT_TRUE(HttpUtils::SetProxySettings("proxy.hospital.example", 3128));
    ASSERT_TRUE(HttpUtils::GetProxySettings(host, port, 0, true));
    EXPECT_EQ(host, "proxy.hospital.example");
    EXPECT_EQ(port, 3128u);
    EXPECT_EQ(HttpUtils::ProxyForRequests(), "proxy.hospital.example:3128");

    ASSERT_TRUE(HttpUtils::SetProxySettings("", 0));
    ASSERT_TRUE(HttpUtils::GetProxySettings(host, port, 0, true));
    EXPECT_EQ(host, "");
    EXPECT_EQ(HttpUtils::ProxyForRequests(), "");
}

TEST(HttpUtilsTest, UnusableProxiesAreRefusedAndNothingIsStored) {
    TempProductRoot root;
    ASSERT_TRUE(HttpUtils::SetProxySettings("[fd00::1]", HttpUtils::MAX_PORT));
    struct Case {
        const char* host;
        std::uint32_t port;
    };
    const Case refused[] = {
        {"proxy", 0},  // host without port
        {"", 8080},    // port without host
        {"proxy", HttpUtils::MAX_PORT + 1},
        {"proxy\n[Other]", 80},  // would rewrite the store
        {"http://proxy", 80},    // a URL, not a host
        {"pro xy", 80},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(HttpUtils::SetProxySettings(c.host, c.port)) << c.host;
    EXPECT_EQ(HttpUtils::ProxyForRequests(), "[fd00::1]:65535");
}

TEST(HttpUtilsTest, WaitForPendingRequestsWaitsForTheLastOneOrTimesOut) {
    EXPECT_TRUE(HttpUtils::WaitForPendingRequests(0));
    auto request = std::make_unique<HttpUtils::PendingRequest>();
    EXPECT_EQ(HttpUtils::PendingRequestCount(), 1);
    EXPECT_FALSE(HttpUtils::WaitForPendingRequests(1));
    std::thread finisher([&] { request.reset(); });
    EXPECT_TRUE(HttpUtils::WaitForPendingRequests(60000));
    finisher.join();
    EXPECT_EQ(HttpUtils::PendingRequestCount(), 0);
}
