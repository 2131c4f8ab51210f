/*
 * Drives RestResourceHandler end to end through the CEF test engine. For a fetch, the factory
 * registered for the host makes a handler, which checks who started the request, hands the
 * matching route or the fallback page to a runner, and lets the engine read the answer. The
 * controllers are passed on as types, so globals record what they did, and tests compare the run
 * count before and after. The engine and factories are set up once for the suite. The last test
 * uses RouteTaskPool alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "cef/Cef.h"
#include "cef/EngineTestSurface.h"
#include "shared/portable/lib/RestAPI/ControllerRoute.h"
#include "shared/portable/lib/RestAPI/RestResourceHandler.h"
#include "shared/portable/lib/RestAPI/RouteTaskPool.h"

using cef_engine::FetchRequest;
using cef_engine::FetchResult;
using cef_engine::PostElement;
using cef_engine::TestSurface;

namespace {

const std::string kApp = "https://app.example.org";
// Atomic because routes run on pool threads while the test reads it. It is not reset between
// tests, so a test saves the value first and checks the difference.
std::atomic<int> g_routeRuns{0};
// Must be given a valid future before the slow route is requested, since waiting on an empty one
// is undefined.
std::shared_future<void> g_slowRelease;
std::promise<void> g_slowEntered;  // set when the slow route starts running
std::mutex g_hookMutex;
std::vector<std::string> g_hookTexts;

// Returns the texts and empties the list under one lock, so calling it before a fetch throws away
// what earlier tests left behind.
std::vector<std::string> TakeHookTexts() {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return std::exchange(g_hookTexts, {});
}

Response Text(const std::string& s) {
    return Response(std::vector<std::uint8_t>(s.begin(), s.end()), "text/plain");
}

// Echo answers 201 instead of the usual 200, so a test can tell that the status came from the
// route.
struct EchoController {
    Response Echo(const Request& r) {
        ++g_routeRuns;
        std::string text(r.body.begin(), r.body.end());
        Response response(std::vector<std::uint8_t>(text.begin(), text.end()), "application/json");
        response.status = 201;
        return response;
    }
    // Gives 10 numbers of one digit, 90 of two and 900 of three, with a comma after each: 20 + 270
    // + 3600 = 3890 bytes.
    Response Big(const Request&) {
        ++g_routeRuns;
        std::string text;
        for (int i = 0; i < 1000; ++i) text += std::to_string(i) + ",";
        return Text(text);
    }
    Response Throw(const Request&) {
        ++g_routeRuns;
        throw std::runtime_error("broken");
    }
    // Throws something that is not a std::exception, so there is no message to report.
    Response ThrowInt(const Request&) {
        ++g_routeRuns;
        throw 42;
    }
    // Signals first and then blocks its thread, so the test knows that the route is running and
    // not merely queued.
    Response Slow(const Request&) {
        g_slowEntered.set_value();
        g_slowRelease.wait();
        return Text("slow");
    }
    Response Untyped(const Request&) {
        ++g_routeRuns;
        return Response({}, "");
    }
};
struct OauthController {
    // Echoes a query parameter, which shows that the provider's redirect reaches the route with
    // its code.
    Response Index(const Request& r) {
        ++g_routeRuns;
        return Text("code=" + r.Param("code"));
    }
};

// Makes handlers as the program's factory does: the program's runner (the shared route pool)
// unless a test gives another, and a hook that keeps what it is told.
class TestFactory : public CefSchemeHandlerFactory {
public:
    TestFactory(std::string prefix, std::shared_ptr<RouteTable> table, RouteHandlerFn fallback,
                RestResourceHandler::Runner runner = RestResourceHandler::SharedPoolRunner())
        : m_prefix(std::move(prefix)),
          m_table(std::move(table)),
          m_fallback(std::move(fallback)),
          m_runner(std::move(runner)) {}
    // The allowed origin is kApp for every host, so the registered factories differ only in
    // prefix, table, fallback and runner. The hook takes the lock because routes, and so their
    // failures, belong to pool threads.
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                         const CefString&, CefRefPtr<CefRequest>) override {
        auto hook = [](const std::string& text) {
            std::lock_guard<std::mutex> lock(g_hookMutex);
            g_hookTexts.push_back(text);
        };
        // A fetch without a browser has no frame; the empty URL then leaves the decision to the
        // Origin and Referer headers.
        return new RestResourceHandler(m_prefix, m_table, m_fallback, m_runner, hook, kApp,
                                       frame ? frame->GetURL().ToString() : std::string());
    }

private:
    std::string m_prefix;
    std::shared_ptr<RouteTable> m_table;
    RouteHandlerFn m_fallback;
    RestResourceHandler::Runner m_runner;
    IMPLEMENT_REFCOUNTING(TestFactory);
};

class TestClient : public CefClient {
    IMPLEMENT_REFCOUNTING(TestClient);
};

class RestResourceHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
        ControllerRoute<EchoController> echo("app/test");
        echo.CustomMethod("echo", "POST", &EchoController::Echo);
        echo.CustomMethod("big", "GET", &EchoController::Big);
        echo.CustomMethod("throw", "GET", &EchoController::Throw);
        echo.CustomMethod("throw-int", "GET", &EchoController::ThrowInt);
        echo.CustomMethod("untyped", "GET", &EchoController::Untyped);
        echo.CustomMethod("slow", "GET", &EchoController::Slow);
        // Index is not registered by name: ControllerRoute finds it on the controller and serves
        // it at the path itself.
        ControllerRoute<OauthController> oauth("app/oauth");
        auto table = std::make_shared<RouteTable>(echo, oauth);
        auto page = [](const Request& r) { return Text("page " + r.url); };
        CefRegisterSchemeHandlerFactory("https", "vixa",
                                        new TestFactory("https://vixa", table, page));
        CefRegisterSchemeHandlerFactory("https", "app.example.org",
                                        new TestFactory(kApp, table, page));
        CefRegisterSchemeHandlerFactory("https", "notable",
                                        new TestFactory("https://notable", nullptr, page));
        // Lets a browser load a page on a foreign origin, which the access test needs as an
        // initiator.
        CefRegisterSchemeHandlerFactory("https", "foreign.example",
                                        new TestFactory("https://foreign.example", nullptr, page));
        // A runner that takes no task (a pool being destroyed).
        auto refusing = [](std::function<void()>) { return false; };
        CefRegisterSchemeHandlerFactory("https", "refusing",
                                        new TestFactory("https://refusing", table, page, refusing));
    }
    static void TearDownTestSuite() { CefShutdown(); }

    // Requests made here have no browser, so without the Origin header they would be refused with
    // 403. Tests about refusal build their headers themselves.
    static FetchResult Fetch(FetchRequest request, bool fromApp = true) {
        if (fromApp) request.headers.emplace("Origin", kApp);
        return TestSurface::Fetch(request);
    }
    static void ExpectFourHeaders(const FetchResult& r) {
        EXPECT_EQ(r.Header("Access-Control-Allow-Methods"), "POST, GET, PUT, DELETE, OPTIONS");
        EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), kApp);
        EXPECT_EQ(r.Header("Access-Control-Allow-Headers"),
                  "Content-Type, Access-Control-Allow-Headers, Authorization, X-Requested-With");
        EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
    }
};

}  // namespace

// A foreign origin is answered too, but the Allow-Origin header still names the application alone,
// so the answer gives that origin no permission.
TEST_F(RestResourceHandlerTest, PreflightAnswersAtOnceForAnyOrigin) {
    const int runs = g_routeRuns;
    FetchRequest request{.url = "https://vixa/app/test/echo", .method = "OPTIONS"};
    request.headers.emplace("Origin", "https://evil.example");
    const FetchResult r = TestSurface::Fetch(request);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.mimeType, "text/plain");
    EXPECT_EQ(r.body, "");
    ExpectFourHeaders(r);
    EXPECT_EQ(g_routeRuns, runs);
}

TEST_F(RestResourceHandlerTest, RouteAnswerIsReadCompletelyInSmallChunks) {
    // The 3890 bytes in chunks of 7 need at least 556 reads, so an answer that loses its place
    // between reads would show up in the length or the text.
    const FetchResult r = Fetch({.url = "https://vixa/app/test/big", .readChunkSize = 7});
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.mimeType, "text/plain");
    EXPECT_EQ(r.body.substr(0, 8), "0,1,2,3,");
    EXPECT_EQ(r.body.size(), static_cast<size_t>(r.reportedLength));
    EXPECT_GT(r.reads, 100);
    ExpectFourHeaders(r);

    // An empty content type is passed on as it is, with no default put in its place.
    const FetchResult untyped = Fetch({.url = "https://vixa/app/test/untyped"});
    ASSERT_TRUE(untyped.ok);
    EXPECT_EQ(untyped.mimeType, "");
}

TEST_F(RestResourceHandlerTest, PostBodiesReachTheRoute) {
    // An empty element and an element of zero bytes differ: the first runs the route with an empty
    // body, the second fails the request, as a file element does.
    const struct {
        std::vector<PostElement> elements;
        bool ok;
        std::string body;
    } cases[] = {
        {{PostElement::Bytes("{\"a\":1}")}, true, "{\"a\":1}"},
        {{PostElement::Bytes("x"), PostElement::Bytes("y")}, true, ""},  // two elements: no body
        {{PostElement::Empty()}, true, ""},
        {{}, true, ""},
        {{PostElement::File("/etc/hostname")}, false, ""},
        {{PostElement::Bytes("")}, false, ""},
    };
    for (const auto& c : cases) {
        const int runs = g_routeRuns;
        FetchRequest request{.url = "https://vixa/app/test/echo", .method = "POST"};
        // Set for all rows, so the row without elements means post data that is present but empty.
        request.hasPostData = true;
        request.postData = c.elements;
        const FetchResult r = Fetch(request);
        EXPECT_EQ(r.ok, c.ok) << c.body << r.failure;
        // Failed rows must fail before the route runs, not after.
        EXPECT_EQ(g_routeRuns, runs + (c.ok ? 1 : 0));
        if (c.ok) {
            EXPECT_EQ(r.status, 201);
            EXPECT_EQ(r.body, c.body);
        }
    }
}

TEST_F(RestResourceHandlerTest, ThrowingRouteFailsTheRequest) {
    const FetchResult r = Fetch({.url = "https://vixa/app/test/throw"});
    EXPECT_FALSE(r.ok);
    // Status 0 means that the engine got no HTTP answer at all, not an error page.
    EXPECT_EQ(r.status, 0);
}

TEST_F(RestResourceHandlerTest, UnmatchedRequestsFallBack) {
    FetchResult r = Fetch({.url = "https://vixa/app/test/unknown?x=1"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.body, "page https://vixa/app/test/unknown?x=1");
    // A wrong method counts as no match, so the fallback page answers and not an error status.
    r = Fetch({.url = "https://vixa/app/test/echo"});  // GET on a POST route
    EXPECT_EQ(r.body, "page https://vixa/app/test/echo");
    // Without a table only the fallback serves, whatever the path.
    r = Fetch({.url = "https://notable/app/test/big"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.body, "page https://notable/app/test/big");
}

TEST_F(RestResourceHandlerTest, OnlyTheFrontEndApplicationMayCallRoutes) {
    auto appBrowser = TestSurface::CreateBrowser(new TestClient(), kApp + "/index.html");
    auto foreignBrowser =
        TestSurface::CreateBrowser(new TestClient(), "https://foreign.example/page");
    ASSERT_TRUE(appBrowser && foreignBrowser);

    const int runs = g_routeRuns;
    // A refusal is a complete 403 answer, so the fetch itself must succeed in refused cases as
    // well.
    auto fetch = [&](FetchRequest request) {
        FetchResult r = TestSurface::Fetch(request);
        EXPECT_TRUE(r.ok) << request.url << r.failure;
        return r;
    };
    const std::string route = "https://vixa/app/test/big";
    EXPECT_EQ(fetch({.url = route, .browser = appBrowser}).status, 200);
    EXPECT_EQ(fetch({.url = route, .browser = foreignBrowser}).status, 403);
    FetchResult refused =
        fetch({.url = route, .browser = foreignBrowser, .resourceType = RT_IMAGE});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.mimeType, "text/plain");
    EXPECT_EQ(refused.body, "");

    FetchRequest byHeader{.url = route};
    byHeader.headers.emplace("Origin", "https://evil.example");
    EXPECT_EQ(fetch(byHeader).status, 403);
    FetchRequest byReferer{.url = route};
    // The host starts with the application's host but goes on, so a comparison by prefix would
    // wrongly let it in.
    byReferer.headers.emplace("Referer", "https://app.example.org.evil.example/x");
    EXPECT_EQ(fetch(byReferer).status, 403);
    // With no frame, Origin or Referer the initiator is unknown, and unknown means refused.
    FetchRequest none{.url = route};
    EXPECT_EQ(fetch(none).status, 403);
    FetchRequest appReferer{.url = route};
    appReferer.headers.emplace("Referer", kApp + "/index.html");
    EXPECT_EQ(fetch(appReferer).status, 200);
    // Two of the requests so far came from the application; the refused ones must not have run
    // their route.
    EXPECT_EQ(g_routeRuns, runs + 2);

    // Top-level navigations: the identity provider's redirect and the web assets only.
    EXPECT_EQ(fetch({.url = kApp + "/app/oauth?code=42",
                     .browser = foreignBrowser,
                     .resourceType = RT_MAIN_FRAME})
                  .body,
              "code=42");
    EXPECT_EQ(
        fetch(
            {.url = kApp + "/index.html", .browser = foreignBrowser, .resourceType = RT_MAIN_FRAME})
            .status,
        200);
    EXPECT_EQ(
        fetch({.url = route, .browser = foreignBrowser, .resourceType = RT_MAIN_FRAME}).status,
        403);
    // The same page that was served as a top-level navigation is refused in a sub frame: the
    // exception depends on the resource type.
    EXPECT_EQ(
        fetch(
            {.url = kApp + "/index.html", .browser = foreignBrowser, .resourceType = RT_SUB_FRAME})
            .status,
        403);

    // Browsers must be closed before the suite shuts the engine down.
    TestSurface::CloseBrowser(appBrowser, true);
    TestSurface::CloseBrowser(foreignBrowser, true);
}

TEST_F(RestResourceHandlerTest, AbandonedRequestDoesNotHoldUpTheEngine) {
    std::promise<void> release;
    g_slowRelease = release.get_future().share();
    // A promise can be set once and hands out its future once, so each use of the slow route needs
    // a new one, in place before the fetch starts.
    g_slowEntered = std::promise<void>();
    std::future<void> entered = g_slowEntered.get_future();
    FetchRequest slow{.url = "https://vixa/app/test/slow"};
    slow.headers.emplace("Origin", kApp);
    auto pending = TestSurface::StartFetch(slow);
    // Cancelling before this point could hit a request that is still queued, which would test
    // something else.
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    pending->Cancel();  // the engine drops the handler while its route still runs
    pending.reset();

    // The time limit turns a blocked engine into a failed check instead of a test that hangs.
    const FetchResult next =
        Fetch({.url = "https://vixa/app/test/big", .timeout = std::chrono::milliseconds(3000)});
    EXPECT_TRUE(next.ok) << next.failure;
    // Released only now, so the second answer must have come while the slow route was still
    // holding its thread.
    release.set_value();
}

TEST_F(RestResourceHandlerTest, AThrowingRouteIsReportedWithoutTheUrlsQuery) {
    // The query carries tokens and patient data; the hook's text goes to the log.
    const struct {
        const char* url;
        const char* reported;
    } cases[] = {
        {"https://vixa/app/test/throw?token=secret&code=7",
         "REST Exception: https://vixa/app/test/throw,broken"},
        {"https://vixa/app/test/throw-int?code=1",
         "REST Exception: https://vixa/app/test/throw-int"},
    };
    for (const auto& c : cases) {
        TakeHookTexts();
        const FetchResult r = Fetch({.url = c.url});
        EXPECT_FALSE(r.ok) << c.url;
        // Read as soon as the fetch returns, so the hook has to be called before the engine learns
        // of the failure.
        EXPECT_EQ(TakeHookTexts(), std::vector<std::string>{c.reported}) << c.url;
    }
}

TEST_F(RestResourceHandlerTest, ARequestTheRunnerCannotTakeFailsWithoutRunningItsRoute) {
    const int runs = g_routeRuns;
    // This host shares the table of "vixa", where the same path answers 200, so the failure can
    // only come from the runner.
    const FetchResult r = Fetch({.url = "https://refusing/app/test/big"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(g_routeRuns, runs);
    // The preflight needs no route and is still answered.
    const FetchResult preflight =
        Fetch({.url = "https://refusing/app/test/big", .method = "OPTIONS"});
    EXPECT_TRUE(preflight.ok) << preflight.failure;
}

TEST(RouteTaskPool, RunsEverythingWithAtMostItsBoundOfThreads) {
    std::atomic<int> done{0};
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    {
        // Ten tasks wait at the gate, so a pool without a bound would need ten threads; with
        // three, seven tasks stay queued.
        RouteTaskPool pool(3);
        for (int i = 0; i < 10; ++i)
            pool.Submit([&, open] {
                open.wait();
                ++done;
            });
        EXPECT_LE(pool.WorkerCount(), 3u);
        // The gate must open before the pool goes out of scope: the destructor waits for the
        // queued tasks, which would otherwise never finish.
        gate.set_value();
    }  // destruction runs what is queued
    EXPECT_EQ(done, 10);
}
