// Proxy settings of the HTTP client, the wait for requests in flight, and one GET against a
// loopback server.

#include <gtest/gtest.h>

#include <thread>

#include "Cindral/HttpUtils.h"
#include "tests/support/LoopbackHttpServer.h"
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

TEST(HttpUtilsTest, ReadKeepsTheStatusAndReadsErrorBodiesOnlyWhenAsked) {
    TempProductRoot root;  // no proxy
    std::string goneHost;
    {
        loopback::HttpServer gone;
        goneHost = gone.Host();
    }
    loopback::HttpServer server;
    HttpUtils http;
    http.SetTimeout(1000, 1000);
    std::string response;

    server.Answer(200, "hello");
    EXPECT_TRUE(http.Read(server.Host(), "/?key", response, false));
    EXPECT_EQ(http.GetStatusCode(), 200);
    EXPECT_EQ(response, "hello");

    server.Answer(302);  // not followed: the redirect is the answer
    EXPECT_TRUE(http.Read(server.Host(), "/", response, false));
    EXPECT_EQ(http.GetStatusCode(), 302);

    server.Answer(404, "missing");
    EXPECT_FALSE(http.Read(server.Host(), "/", response, false));
    EXPECT_EQ(http.GetStatusCode(), 404);
    EXPECT_EQ(response, "");
    http.SetReadResponseOnError(true);
    EXPECT_TRUE(http.Read(server.Host(), "/", response, false));
    EXPECT_EQ(response, "missing");
    EXPECT_EQ(server.Targets().front(), "/?key");

    EXPECT_FALSE(http.Read(goneHost, "/", response, false));  // nobody listens there
    EXPECT_EQ(http.GetStatusCode(), 0);
}
