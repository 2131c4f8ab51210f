// Waiting page functions answered through a slot in shared memory: a call runs once whichever way
// it reaches the station (binding, the fallback request, or both), keeps its place among the
// frame's one-way calls, and falls back to the request when its answer is late or too large.
// The Chromium behaviours the slot relies on have a test each, so an update that changes one
// fails by name.

#include <gtest/gtest.h>

#include "ChromiumHarness.h"
#include "chromium/PageCall.h"
#include "chromium/WaitingCalls.h"

using namespace chromium_harness;
using chromium_engine::WaitingCalls;

namespace {

// What each arrival of a call saw, in the order the station met them.
struct Step {
    enum Kind { kBinding, kRequest, kFinish } kind;
    int64_t id;
    // kBinding: claimed (1) or not (0); kRequest: the FromRequest value; kFinish: the replies
    // handed back, or -1 when the answer goes to the slot.
    int expect;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    int replies;  // the fallback requests answered in all
};

TEST(WaitingCallsTest, EachCallRunsOnceWhicheverWayItArrivesFirst) {
    using R = WaitingCalls::FromRequest;
    const std::vector<Sequence> sequences = {
        {"answered through the slot", {{Step::kBinding, 1, 1}, {Step::kFinish, 1, -1}}, 0},
        {"late: the request waits for the binding's run",
         {{Step::kBinding, 1, 1}, {Step::kRequest, 1, int(R::kParked)}, {Step::kFinish, 1, 1}},
         1},
        {"the page gave up just as the slot was written",
         {{Step::kBinding, 1, 1}, {Step::kFinish, 1, -1}, {Step::kRequest, 1, int(R::kAnswered)}},
         1},
        {"the request overtook the binding",
         {{Step::kRequest, 1, int(R::kRun)}, {Step::kBinding, 1, 0}, {Step::kFinish, 1, 1}},
         1},
        {"a binding call of an older number",
         {{Step::kBinding, 2, 1}, {Step::kFinish, 2, -1}, {Step::kBinding, 1, 0}},
         0},
        {"a request of an older number",
         {{Step::kBinding, 2, 1}, {Step::kRequest, 1, int(R::kStale)}, {Step::kFinish, 2, -1}},
         0},
    };
    for (const auto& sequence : sequences) {
        WaitingCalls calls;
        int answered = 0;
        for (const Step& step : sequence.steps) {
            Json::Value body;
            body["value"] = static_cast<Json::Int64>(step.id);
            if (step.kind == Step::kBinding) {
                EXPECT_EQ(calls.ClaimFromBinding("doc", step.id), step.expect == 1)
                    << sequence.name;
            } else if (step.kind == Step::kRequest) {
                Json::Value stored;
                const R got = calls.ClaimFromRequest(
                    "doc", step.id,
                    [&](const Json::Value& v) {
                        EXPECT_EQ(v["value"].asInt64(), step.id) << sequence.name;
                        ++answered;
                    },
                    stored);
                EXPECT_EQ(int(got), step.expect) << sequence.name;
                if (got == R::kAnswered) {
                    EXPECT_EQ(stored["value"].asInt64(), step.id) << sequence.name;
                    ++answered;
                }
            } else {
                bool toSlot = false;
                auto replies = calls.Finish("doc", step.id, body, toSlot);
                EXPECT_EQ(toSlot, step.expect < 0) << sequence.name;
                EXPECT_EQ(int(replies.size()), std::max(step.expect, 0)) << sequence.name;
                for (auto& reply : replies) reply(body);
            }
        }
        EXPECT_EQ(answered, sequence.replies) << sequence.name;
    }
}

TEST(WaitingCallsTest, AGoneDocumentDropsItsWaitingRequests) {
    WaitingCalls calls;
    auto held = std::make_shared<int>(0);
    Json::Value stored;
    ASSERT_TRUE(calls.ClaimFromBinding("doc", 1));
    calls.ClaimFromRequest(
        "doc", 1, [held](const Json::Value&) {}, stored);
    EXPECT_EQ(calls.Parked("doc"), 1u);
    EXPECT_EQ(held.use_count(), 2);
    calls.Forget("doc");
    // The reply is gone with its request (whose responder then fails it).
    EXPECT_EQ(held.use_count(), 1);
    bool toSlot = true;
    EXPECT_TRUE(calls.Finish("doc", 1, Json::Value(), toSlot).empty());
    EXPECT_FALSE(toSlot);
}

TEST(WaitingCallsTest, ASlotWorkerServesOnlyItsOwnFrameAndOrigin) {
    WaitingCalls calls;
    calls.WorkerAttached("worker-session", "slot1", "frame1", "https://app.test");
    EXPECT_EQ(calls.WorkerFor("slot1", "frame1", "https://app.test"), "worker-session");
    EXPECT_EQ(calls.WorkerFor("slot1", "frame2", "https://app.test"), "");
    EXPECT_EQ(calls.WorkerFor("slot1", "frame1", "https://other.test"), "");
    EXPECT_EQ(calls.WorkerFor("slot2", "frame1", "https://app.test"), "");
    calls.WorkerDetached("worker-session");
    EXPECT_EQ(calls.WorkerFor("slot1", "frame1", "https://app.test"), "");
}

class WaitingCallChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Harness::ChromiumInstalled()) GTEST_SKIP() << "Chromium is not installed";
        ASSERT_TRUE(m_harness.Start());
        m_browser = m_harness.Open("https://app.test/simple.html");
        ASSERT_TRUE(m_browser);
        ASSERT_TRUE(m_harness.PumpUntil([] { return Shared().Count("ready") >= 1; }));
    }
    void TearDown() override {
        m_browser = nullptr;
        m_harness.Stop();
    }
    chromium_engine::ChromiumContext* MainContext() {
        auto main = static_cast<chromium_engine::ChromiumFrame*>(m_browser->GetMainFrame().get());
        return main->Context().get();
    }
    std::vector<std::string> Notes() {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        return Shared().notes;
    }
    Harness m_harness;
    CefRefPtr<CefBrowser> m_browser;
};

TEST_F(WaitingCallChromiumTest, ChromiumIsolationPolicyGivesTheAppDocumentSharedMemory) {
    EXPECT_TRUE(m_harness
                    .Evaluate(m_browser,
                              "self.crossOriginIsolated === true && "
                              "typeof SharedArrayBuffer === 'function'")
                    .asBool());
}

// Chromium attaches the document's dedicated worker, names it as the document did and names the
// frame that made it: that is how the station finds where to write a document's answers.
TEST_F(WaitingCallChromiumTest, ChromiumReportsTheSlotWorkerWithItsNameAndFrame) {
    ASSERT_TRUE(MainContext());
    const std::string slot = MainContext()->Slot();
    ASSERT_FALSE(slot.empty());
    const std::string frameId = m_browser->GetMainFrame()->GetIdentifier();
    EXPECT_TRUE(m_harness.PumpUntil([&] {
        return !m_harness.Engine()->Waiting().WorkerFor(slot, frameId, "https://app.test").empty();
    }));
}

// Through the slot, no request is made, and each waiting call keeps its place among the frame's
// one-way calls.
TEST_F(WaitingCallChromiumTest, WaitingCallsGoThroughTheSlotInOrderWithOneWayCalls) {
    ASSERT_TRUE(m_harness.WaitForAnswerSlot(m_browser));
    const Json::Value requests = m_harness.Evaluate(
        m_browser, Harness::CountingRequests(
                       "QXH_Note('seq',0);if(QXH_Hold('a',3)!=='xxx')throw 1;QXH_Note('seq',1);"
                       "if(QXH_Hold('b',2)!=='xx')throw 2;QXH_Note('seq',2);"));
    EXPECT_EQ(requests, Json::Value(0));
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        auto notes = Notes();
        return std::find(notes.begin(), notes.end(), "seq:2") != notes.end();
    }));
    std::vector<std::string> order;
    for (auto& note : Notes())
        if (note.rfind("seq:", 0) == 0 || note == "a:3" || note == "b:2") order.push_back(note);
    EXPECT_EQ(order, (std::vector<std::string>{"seq:0", "a:3", "seq:1", "b:2", "seq:2"}));
}

// A call whose answer is late, or too large for the slot, is asked again by request and answered
// from its one run.
TEST_F(WaitingCallChromiumTest, AFallbackRequestIsAnsweredFromTheCallsOneRun) {
    ASSERT_TRUE(m_harness.WaitForAnswerSlot(m_browser));
    ASSERT_TRUE(MainContext());
    const std::string token = MainContext()->Token();
    struct Case {
        const char* what;
        int length;
        bool late;
    };
    const size_t tooLarge = WaitingCalls::kSlotBytes + 1000;
    for (const Case& c : {Case{"hold", 4, true}, Case{"big", int(tooLarge), false}}) {
        SCOPED_TRACE(c.what);
        auto result = std::make_shared<Json::Value>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        Json::Value params;
        params["expression"] =
            Harness::CountingRequests("window.got=QXH_Hold('" + std::string(c.what) + "'," +
                                      std::to_string(c.length) + ").length;");
        params["returnByValue"] = true;
        m_harness.Engine()->Pipe().Send(
            "Runtime.evaluate", params,
            static_cast<chromium_engine::ChromiumBrowser*>(m_browser.get())->SessionId(),
            [result, done](const Json::Value& r, const std::string&) {
                *result = r["result"].get("value", Json::Value());
                *done = true;
                Shared().Notify();
            });
        if (c.late) {
            // Released only once the page has given up on the slot and its request waits.
            ASSERT_TRUE(m_harness.PumpUntil(
                [&] { return m_harness.Engine()->Waiting().Parked(token) == 1; }));
            {
                std::lock_guard<std::mutex> lock(Shared().mutex);
                Shared().releaseHeld = true;
            }
            Shared().Notify();
        }
        ASSERT_TRUE(m_harness.PumpUntil([&] { return done->load(); }));
        EXPECT_EQ(*result, Json::Value(1)) << "the page asked by request once";
        EXPECT_EQ(m_harness.Evaluate(m_browser, "window.got").asInt(), c.length);
        const std::string note = std::string(c.what) + ":" + std::to_string(c.length);
        auto notes = Notes();
        EXPECT_EQ(std::count(notes.begin(), notes.end(), note), 1) << "the call ran twice";
    }
}

// With its slot worker gone (ended here by its own close()), the document notices and its waiting
// calls go straight to the request: a call that first watched the slot until its budget ran out
// sends its number with the request; one that went straight does not.
TEST_F(WaitingCallChromiumTest, WithItsSlotWorkerGoneWaitingCallsGoStraightToTheRequest) {
    ASSERT_TRUE(m_harness.WaitForAnswerSlot(m_browser));
    ASSERT_TRUE(MainContext());
    const std::string worker = m_harness.Engine()->Waiting().WorkerFor(
        MainContext()->Slot(), m_browser->GetMainFrame()->GetIdentifier(), "https://app.test");
    ASSERT_FALSE(worker.empty());
    Json::Value close;
    close["expression"] = "close()";
    m_harness.Engine()->Pipe().Send("Runtime.evaluate", close, worker);
    // "requests/numbered" for one call, whose answer must still be right.
    const std::string counted =
        "(()=>{let n=0,m=0;const p=XMLHttpRequest.prototype,o=p.open,h=p.setRequestHeader;"
        "p.open=function(){n++;return o.apply(this,arguments);};"
        "p.setRequestHeader=function(k){if(k==='" +
        std::string(chromium_engine::PageCall::kCallHeader) +
        "')m++;return h.apply(this,arguments);};"
        "try{if(QXH_Add(2,3)!==5)return 'wrong answer';}finally{p.open=o;p.setRequestHeader=h;}"
        "return n+'/'+m;})()";
    std::string last;
    EXPECT_TRUE(m_harness.PumpUntil([&] {
        last = m_harness.Evaluate(m_browser, counted).asString();
        return last == "1/0";
    })) << last;
    // And so it stays for the rest of the document's life.
    EXPECT_EQ(m_harness.Evaluate(m_browser, counted).asString(), "1/0");
}

// A waiting call is answered once whatever its body does: one whose code throws answers with the
// failure, one that has not answered within the engine's bound fails there (its late answer is
// dropped), and the page's calls go on either way, by slot and by request alike.
TEST_F(WaitingCallChromiumTest, EveryWaitingCallIsAnsweredWhateverItsBodyDoes) {
    m_browser = nullptr;
    m_harness.Stop();
    m_harness.options.answerBound = std::chrono::milliseconds(1500);
    ASSERT_TRUE(m_harness.Start());
    m_browser = m_harness.Open("https://app.test/simple.html");
    ASSERT_TRUE(m_browser);
    auto plain = m_harness.Open("https://app.test/not-isolated.html");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(m_harness.PumpUntil([] { return Shared().Count("ready") >= 2; }));
    ASSERT_TRUE(m_harness.WaitForAnswerSlot(m_browser));
    const std::string outcome =
        "(function(){try{return 'answered '+String(%s);}"
        "catch(e){return 'failed: '+e.message;}})()";
    const auto call = [&](CefRefPtr<CefBrowser> browser, const std::string& expression) {
        std::string script = outcome;
        script.replace(script.find("%s"), 2, expression);
        return m_harness.Evaluate(browser, script).asString();
    };
    for (auto browser : {m_browser, plain}) {
        SCOPED_TRACE(browser == plain ? "by request" : "through the slot");
        // Without its arguments QXH_Report's own code throws (std::vector::at).
        EXPECT_EQ(call(browser, "QXH_Report()").rfind("failed: QXH_Report failed: ", 0), 0u);
        EXPECT_EQ(call(browser, "QXH_Add(2,3)"), "answered 5");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(call(browser, "QXH_Hold('hold',2)"),
                  "failed: QXH_Hold: the station gave no answer in time");
        EXPECT_GE(std::chrono::steady_clock::now() - started, m_harness.options.answerBound);
        {
            std::lock_guard<std::mutex> lock(Shared().mutex);
            Shared().releaseHeld = true;
        }
        Shared().Notify();
        // The held body ends late; its answer goes nowhere.
        ASSERT_TRUE(m_harness.PumpUntil([&] {
            auto notes = Notes();
            return std::find(notes.begin(), notes.end(), "hold:2") != notes.end();
        }));
        EXPECT_EQ(call(browser, "QXH_Add(4,5)"), "answered 9");
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().releaseHeld = false;
        Shared().notes.clear();
    }
    plain = nullptr;
}

// A document that is not cross-origin isolated (its own policy says so) has no slot: its waiting
// calls are requests, and they still work.
TEST_F(WaitingCallChromiumTest, ADocumentWithoutIsolationCallsByRequest) {
    auto browser = m_harness.Open("https://app.test/not-isolated.html");
    ASSERT_TRUE(browser);
    ASSERT_TRUE(m_harness.PumpUntil([] { return Shared().Count("ready") >= 2; }));
    EXPECT_FALSE(m_harness.Evaluate(browser, "self.crossOriginIsolated").asBool());
    EXPECT_EQ(m_harness.Evaluate(
                  browser, Harness::CountingRequests("if(QXH_Hold('plain',2)!=='xx')throw 0;")),
              Json::Value(1));
}

}  // namespace
