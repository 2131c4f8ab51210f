/*
 * Runs the REST and web asset server through the real path of an engine request. The fixture lays
 * out a small asset folder, starts the engine and registers a factory for each scheme and domain
 * pair that the route handler names. A fetch then goes from the engine to the factory for its
 * pair, which answers with a route's result or a file. The tests cover that choice, the check on
 * where a request comes from, and paths that try to leave the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Shell/StationRouteTable.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "apps/Wardmere/WebHost/VIXASchemeRestResourceHandlerFactory.h"
#include "cef/Cef.h"
#include "cef/EngineTestSurface.h"
#include "tests/apps/Wardmere/RestTestRoot.h"

using cef_engine::FetchRequest;
using cef_engine::FetchResult;
using cef_engine::TestSurface;

namespace {

const std::string kApp = "https://app.example.org";

class RestSchemeFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto app = root.Path() / "programs" / "WebAssets" / "app";
        std::filesystem::create_directories(app / "scripts");
        std::ofstream(app / "index.html") << "<html>";
        std::ofstream(app / "scripts" / "main.js") << "js();";
        // Lies beside the served app folder, one level up, so "/../outside.txt" would reach it if
        // the request path were simply joined to the folder.
        std::ofstream(root.Path() / "programs" / "WebAssets" / "outside.txt") << "OUTSIDE";
        std::ofstream(root.Path() / "secret.txt") << "SECRET";

        ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
        VIXARouteHandler::SchemeDomainPairs pairs;
        ASSERT_TRUE(routeHandler->GetSchemeDomainPairs(pairs));
        // Each pair gets its own factory, since a factory is told its scheme and domain, but all
        // of them share one route handler and so one route table.
        for (const auto& [scheme, domain] : pairs)
            CefRegisterSchemeHandlerFactory(
                scheme, domain,
                new VIXASchemeRestResourceHandlerFactory(scheme, domain, routeHandler));
    }
    // The engine stops while root and routeHandler still exist, because the fixture's members are
    // destroyed only after TearDown.
    void TearDown() override { CefShutdown(); }

    static FetchResult FromApp(const std::string& url) {
        FetchRequest request;
        request.url = url;
        // The Origin header names the application's host, without which the request would not
        // count as coming from the application's page.
        request.headers.emplace("Origin", kApp);
        return TestSurface::Fetch(request);
    }

    RestTestRoot root;
    // Declared after root, so the temporary product root exists before the route table is built
    // and outlives it.
    std::shared_ptr<VIXARouteHandler> routeHandler = std::make_shared<VIXARouteHandler>(
        BuildStationRouteTable(nullptr, std::make_shared<VIXAPostAuthenticationCommandMgr>(),
                               theApp.GetSessionEnvironment()));
};

}  // namespace

TEST_F(RestSchemeFactoryTest, ServesRoutesAndWebAssetsOnEveryPair) {
    FetchResult r = FromApp("https://vixa/app/session-info/get-sip-plurisence-session-info");
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.mimeType, "application/json");
    // With no session to describe, the route still succeeds and its body is the JSON text null.
    EXPECT_EQ(r.body, "null");
    EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), kApp);

    // The same route is asked for under another scheme and host and must give the same body.
    r = FromApp("wardmere://media.example.org/app/session-info/get-sip-plurisence-session-info");
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.body, "null");

    // The query is left out when the file is looked up, and the type follows from the .js ending.
    r = FromApp(kApp + "/scripts/main.js?v=1");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.mimeType, "application/javascript");
    EXPECT_EQ(r.body, "js();");

    r = FromApp("https://vixa/app/file/open");  // a POST-only route: a GET falls back, runs nothing
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.mimeType, "text/plain");
    EXPECT_EQ(r.body, "");

    // This request has no Origin, so its foreign Referer is what gets it refused. The fetch itself
    // completes, which is why ok is true beside status 403.
    FetchRequest foreign;
    foreign.url = "https://vixa/app/session-info/get-sip-session-info";
    foreign.headers.emplace("Referer", "https://foreign.example/page");
    r = TestSurface::Fetch(foreign);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 403);
}

TEST_F(RestSchemeFactoryTest, WebAssetTraversalServesNothingOutsideTheFolder) {
    // The same climb is written with plain dots, percent-encoded dots and slashes, and
    // backslashes, so a check made before decoding would miss some. The last entry gives its
    // length, 11 + 1 + 17 = 29, because the string would otherwise end at the embedded zero after
    // "/index.html".
    const std::string attempts[] = {
        "/../outside.txt",
        "/../../secret.txt",
        "/scripts/../../outside.txt",
        "/%2e%2e/outside.txt",
        "/%2E%2E/%2E%2E/secret.txt",
        "/..%2Foutside.txt",
        "/..\\outside.txt",
        "/scripts\\..\\..\\secret.txt",
        std::string("/index.html\0/../../secret.txt", 29),
    };
    size_t answered = 0;
    for (const auto& path : attempts) {
        const FetchResult r = FromApp(kApp + path);
        if (!r.ok) continue;  // the engine refusing the URL is fine too
        ++answered;
        // A file that is not found is answered with status 200 and a text, so the body is what
        // shows that no file content was served.
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.mimeType, "text/plain") << path;
        EXPECT_EQ(r.body, "Couldn't find file") << path;
    }
    EXPECT_EQ(answered, std::size(attempts));  // every attempt reached the asset server
}
