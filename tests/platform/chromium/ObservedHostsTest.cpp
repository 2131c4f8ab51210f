// Outside hosts the client observes: Chromium pauses their documents and their requests that
// carry no body so the client's resource-request handler sees them (and may send a request
// elsewhere), only while they are observed; their background requests only on the hosts the
// client redirects, so an upload elsewhere is never carried over the pipe, while a refusal of
// one still reaches the client; other hosts' requests pass untouched. A loopback application
// server plays the healthcare application.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <thread>

#include "ChromiumHarness.h"
#include "cef/ObservedRequests.h"
#include "chromium/AuthExtension.h"

using namespace chromium_harness;

namespace {

// Plays the application on a free loopback port, listening on a thread of its own. Handlers run on
// the server's threads while the test reads, so m_mutex guards m_images, the record of which image
// and upload addresses were really asked.
class ApplicationServer {
public:
    ApplicationServer() {
        m_server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<!doctype html><iframe src='/frame'></iframe><iframe src='/secret'></iframe>"
                "<img src='/rewrite-me'>",
                "text/html");
        });
        m_server.Get("/frame", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Frame-Options", "sameorigin");
            res.set_content("<p>framed</p>", "text/html");
        });
        // The 401 carries no WWW-Authenticate header. The query is not part of the matched path,
        // so /secret?background lands here too.
        m_server.Get("/secret", [](const httplib::Request&, httplib::Response& res) {
            res.status = 401;
            res.set_content("no", "text/plain");
        });
        // Only a POST gets a prefix: a GET of /rewritten is kept as "/rewritten", a POST as "POST
        // /rewritten", so the page's image and a test's upload stay distinguishable in one list.
        const auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_images.push_back((req.method == "POST" ? "POST " : "") + req.path);
            res.set_content("x", "image/png");
        };
        m_server.Get(R"(/(rewritten|rewrite-me))", record);
        m_server.Post(R"(/(rewritten|rewrite-me|upload))", record);
        // Binding comes before the thread starts, so the port is known to Url() once the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The constructor then waits until the listener runs, so that the destructor's stop()
        // finds a running server to end.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes listen_after_bind() return; without it the join would wait forever.
    ~ApplicationServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Returns a copy taken under the lock, because a handler may append while the caller looks at
    // the list.
    std::vector<std::string> Images() {
        std::lock_guard lock(m_mutex);
        return m_images;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_images.clear();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_images;
};

class ObservedHostsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Harness::ChromiumInstalled())
            GTEST_SKIP() << "Chromium is not installed (" << chromium_engine::kChromiumBinary
                         << "); scripts/deps.sh installs it.";
        ASSERT_TRUE(m_harness.Start());
    }
    // GoogleTest runs this after a skipped or failed SetUp as well. The observed hosts are set
    // outside the fixture, so they are emptied here or the next test would start with them.
    // Stopping the harness here also ends the browser while m_app still serves.
    void TearDown() override {
        CefSetObservedRequestHosts({});
        m_harness.Stop();
    }
    // Compares the whole line, so "x-frame-options=" at the end matches only a response whose
    // value was empty.
    bool Saw(const std::string& what) {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        for (const Observed& o : Shared().observed)
            if (o.what == what) return true;
        return false;
    }
    // Text for a failed wait: what the client saw, then what the server was asked. The inner block
    // releases the shared mutex before Images() takes the server's.
    std::string ObservedText() {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(Shared().mutex);
            for (const auto& o : Shared().observed) text += o.what + "\n";
        }
        for (const auto& image : m_app.Images()) text += "server: " + image + "\n";
        return text;
    }
    size_t ObservedCount() {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        return Shared().observed.size();
    }

    Harness m_harness;
    ApplicationServer m_app;
};

TEST_F(ObservedHostsTest, RequestsAndResponsesOfObservedHostsReachTheClient) {
    // Set before the page opens, so its very first request is already observed. The host is given
    // without the port that the URLs carry.
    CefSetObservedRequestHosts({"127.0.0.1"});
    ASSERT_TRUE(m_harness.Open(m_app.Url("/page")));
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        return Saw("response 200 " + m_app.Url("/frame") + " x-frame-options=sameorigin") &&
               Saw("response 401 " + m_app.Url("/secret") + " x-frame-options=") &&
               Saw("complete " + m_app.Url("/secret")) && !m_app.Images().empty();
    })) << ObservedCount()
        << " observed";
    // The client sent the image request elsewhere; the original address was never asked.
    EXPECT_EQ(m_app.Images(), std::vector<std::string>{"/rewritten"});
}

TEST_F(ObservedHostsTest,
       BackgroundRequestsArePausedOnlyOnRedirectedHostsTheirRefusalsHeardAnyway) {
    // Not redirected: an upload goes unseen (never paused), a background request refused with
    // 401 still reaches the client; redirected: the client sees and redirects the upload.
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "redirected" : "observed only");
        CefSetObservedRequestHosts({"127.0.0.1"}, redirected ? std::set<std::string>{"127.0.0.1"}
                                                             : std::set<std::string>{});
        // Waited for before the page opens, so the background 401 cannot come before the engine's
        // auth part is ready.
        ASSERT_TRUE(m_harness.Engine()->Auth().WaitUntilReady(std::chrono::seconds(20)));
        auto browser = m_harness.Open(m_app.Url("/page"));
        ASSERT_TRUE(browser);
        // The address is compared along with readyState, since an initial empty document can be
        // "complete" too.
        ASSERT_TRUE(m_harness.PumpUntil([&] {
            return m_harness.Evaluate(browser, "location.href + document.readyState").asString() ==
                   m_app.Url("/page") + "complete";
        }));
        const std::string target = redirected ? "/rewrite-me" : "/upload";
        // The query sets this request apart from the page's own /secret frame, whose lines would
        // otherwise satisfy the wait below. The closing 0 makes the expression's value a plain
        // number instead of the fetch's promise.
        m_harness.Evaluate(browser, "fetch('" + target +
                                        "', {method: 'POST', body: 'x'.repeat(4096)});"
                                        "fetch('/secret?background'); 0");
        const std::string uploaded = redirected ? "POST /rewritten" : "POST /upload";
        // Counts the one upload entry instead of comparing the list, which also holds the page's
        // image request.
        ASSERT_TRUE(m_harness.PumpUntil([&] {
            const auto images = m_app.Images();
            return Saw("complete " + m_app.Url("/secret?background")) &&
                   std::count(images.begin(), images.end(), uploaded) == 1;
        })) << ObservedText();
        // Checked only after both requests have ended, so in the first pass a missing "request"
        // line means it was not seen, not that it is still to come.
        EXPECT_EQ(Saw("request " + m_app.Url(target)), redirected);
        EXPECT_EQ(Saw("request " + m_app.Url("/secret?background")), redirected);
        browser->GetHost()->CloseBrowser(true);
        // Both passes use the same server and addresses, so lines left from the first would
        // satisfy the second's wait at once.
        m_app.Clear();
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().observed.clear();
    }
}

TEST_F(ObservedHostsTest, WithoutObservedHostsRequestsPassUntouched) {
    ASSERT_TRUE(m_harness.Open(m_app.Url("/page")));
    ASSERT_TRUE(m_harness.PumpUntil([&] { return !m_app.Images().empty(); }));
    // The image arrives under its original address, so nothing sent it elsewhere; with observed
    // hosts the same page yields "/rewritten".
    EXPECT_EQ(m_app.Images(), std::vector<std::string>{"/rewrite-me"});
    EXPECT_EQ(ObservedCount(), 0u);
}

}  // namespace
