// One-way page functions over Chromium: the page hands the call to a binding and goes on; the
// station takes the calling frame and origin from Chromium's report of the calling context. Each
// test names the Chromium behaviour it relies on, so an update that changes one fails by name.

#include <gtest/gtest.h>

#include "ChromiumHarness.h"

using namespace chromium_harness;

namespace {

class OneWayFixture {
protected:
    bool StartOrSkip(bool binding) {
        if (!Harness::ChromiumInstalled()) return false;
        return m_harness.Start(std::chrono::seconds(15), binding);
    }
    bool WaitForNote(const std::string& note) {
        return m_harness.PumpUntil([&] {
            std::lock_guard<std::mutex> lock(Shared().mutex);
            return std::find(Shared().notes.begin(), Shared().notes.end(), note) !=
                   Shared().notes.end();
        });
    }
    Json::Value Evaluate(CefRefPtr<CefBrowser> browser, const std::string& expression) {
        Json::Value params, result;
        params["expression"] = expression;
        params["returnByValue"] = true;
        m_harness.Engine()->Pipe().Call(
            "Runtime.evaluate", params,
            static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->SessionId(), &result);
        return result["result"].get("value", Json::Value());
    }
    Harness m_harness;
};

// true: through the binding; false: today's synchronous request, which must behave the same
// apart from the page waiting.
class OneWayCallTest : public OneWayFixture, public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!Harness::ChromiumInstalled()) GTEST_SKIP() << "Chromium is not installed";
        ASSERT_TRUE(StartOrSkip(GetParam()));
    }
    void TearDown() override { m_harness.Stop(); }
};

TEST_P(OneWayCallTest, ChromiumBindingContextIdsNameTheCallingFrameAndCallsKeepTheirOrder) {
    auto browser = m_harness.Open("https://app.test/oneway.html?frames");
    ASSERT_TRUE(browser);
    ASSERT_TRUE(WaitForNote("main:99"));
    ASSERT_TRUE(WaitForNote("inner:99"));
    std::lock_guard<std::mutex> lock(Shared().mutex);
    const std::string mainId = browser->GetMainFrame()->GetIdentifier();
    int nextMain = 0, nextInner = 0;
    std::string innerId;
    for (size_t i = 0; i < Shared().notes.size(); ++i) {
        const std::string& note = Shared().notes[i];
        const std::string& frame = Shared().noteFrames[i];
        if (note.rfind("main:", 0) == 0) {
            EXPECT_EQ(note, "main:" + std::to_string(nextMain++));
            EXPECT_EQ(frame, mainId);
        } else if (note.rfind("inner:", 0) == 0) {
            EXPECT_EQ(note, "inner:" + std::to_string(nextInner++));
            EXPECT_NE(frame, mainId);
            if (innerId.empty()) innerId = frame;
            EXPECT_EQ(frame, innerId);
        }
    }
    EXPECT_EQ(nextMain, 100);
    EXPECT_EQ(nextInner, 100);
    for (auto& report : Shared().reports) {
        if (report.name.find("-sent") != std::string::npos) {
            EXPECT_TRUE(report.ok) << report.name << ": a one-way call gave the page a value";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OneWayCallTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& path) {
                             return path.param ? "Binding" : "RequestPath";
                         });

class OneWayBindingTest : public OneWayFixture, public ::testing::Test {
protected:
    void SetUp() override {
        if (!Harness::ChromiumInstalled()) GTEST_SKIP() << "Chromium is not installed";
        ASSERT_TRUE(StartOrSkip(true));
    }
    void TearDown() override { m_harness.Stop(); }
};

// The page goes on while the station still runs the call's body.
TEST_F(OneWayBindingTest, ChromiumBindingCallReturnsBeforeTheStationHasRunIt) {
    auto browser = m_harness.Open("https://app.test/oneway.html");
    ASSERT_TRUE(browser);
    ASSERT_TRUE(WaitForNote("main:99"));
    EXPECT_TRUE(Evaluate(browser, "QXH_Note('hold', 0); window.wentOn = true; true").asBool());
    EXPECT_TRUE(Evaluate(browser, "window.wentOn === true").asBool());
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        EXPECT_EQ(std::count(Shared().notes.begin(), Shared().notes.end(), "hold:0"), 0);
        Shared().releaseHeld = true;
    }
    Shared().Notify();
    EXPECT_TRUE(WaitForNote("hold:0"));
}

// Chromium installs a binding in every document's context of the target, a frame of another
// origin included: the station refuses its calls, one-way and waiting, by the origin Chromium
// reports for the calling context, even when the call carries the app document's own token.
TEST_F(OneWayBindingTest, ChromiumBindingInAFrameOfAnotherOriginIsRefusedEvenWithTheToken) {
    auto browser = m_harness.Open("https://app.test/oneway.html");
    ASSERT_TRUE(browser);
    ASSERT_TRUE(WaitForNote("main:99"));
    auto main = static_cast<chromium_engine::ChromiumFrame*>(browser->GetMainFrame().get());
    ASSERT_TRUE(main->Context());
    const std::string token = main->Context()->Token();
    // Chromium can add the binding to a new context just after its first script has started:
    // the frame looks again, bounded, before it reports.
    const std::string inner =
        "<script>var has = typeof QXH_Note !== 'undefined'; var looks = 0;"
        "function go() { var binding = typeof __wardmereSend === 'function';"
        "if (!binding && ++looks < 250) { setTimeout(go, 20); return; }"
        "if (binding) __wardmereSend(JSON.stringify({t: '" +
        token +
        "', f: 'QXH_Note', a: ['foreign', 1]}));"
        "if (binding) __wardmereSend(JSON.stringify({t: '" +
        token +
        "', f: 'QXH_Hold', a: ['foreign-wait', 1], c: 1}));"
        "parent.postMessage({foreign: true, hasNames: has, binding: binding}, '*'); }"
        "go();<\\/script>";
    Evaluate(browser,
             "var f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
             "f.srcdoc = \"" +
                 inner + "\"; document.body.appendChild(f); true");
    ASSERT_TRUE(WaitForNote("after-foreign:0"));
    std::lock_guard<std::mutex> lock(Shared().mutex);
    EXPECT_EQ(std::count(Shared().notes.begin(), Shared().notes.end(), "foreign:1"), 0);
    EXPECT_EQ(std::count(Shared().notes.begin(), Shared().notes.end(), "foreign-wait:1"), 0);
    Json::Value seen;
    for (auto& report : Shared().reports)
        if (report.name == "foreign") Json::Reader().parse(report.detail, seen);
    EXPECT_FALSE(seen["hasNames"].asBool()) << "a frame of another origin got page functions";
    EXPECT_TRUE(seen["binding"].asBool())
        << "Chromium no longer puts the binding in a frame of another origin: the refusal "
           "above was not exercised (a changed Chromium behaviour)";
}

}  // namespace
