// Page-function calls end to end through the headless engine: the page calls a function on
// its window, the renderer body runs, the call reaches the browser process's page-call
// callback, the browser body runs on the UI thread and writes the reply.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Kestwin/CefSimpleHandler.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/SimpleApp.h"
#include "Lorrimer/BrowserCallHarness.h"
#include "Lorrimer/ClientApp.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_EventSource.h"
#include "Lorrimer/ReplyChannel.h"
#include "cef/CefTask.h"
#include "cef/EngineTestSurface.h"
#include "tests/support/PageCallPage.h"

using cef_engine::RecordingFunction;
using cef_engine::TestSurface;

namespace {
// Waits for "echo:<argument>".
class QXH_testEcho : public QXH_Function {
public:
    // Runs on the renderer side: it packs the page's first argument into a list, sends it and
    // blocks until the reply has been written into the string passed along.
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override {
        auto args = GetArgumentsForRenderer();
        auto list = CefListValue::Create();
        // A call without arguments still sends one empty string, so the browser body finds a
        // string at index 0 either way.
        list->SetString(0, args.empty() ? "" : args[0]->GetStringValue());
        // The preset text shows whether a failed call really clears the reply: after a timeout the
        // caller must get an empty string, not "initial".
        std::string reply = "initial";
        SendSynchMessageToBrowserProcess(frame, reply, list);
        return CefV8Value::CreateString(reply);
    }
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override {
        auto items = ConvertArgsToCEFListValue();
        SetPipeHandle(CreateNamedPipeClient(GetName()));
        // The result of the write is kept for the tests, since this object is deleted as soon as
        // the body returns.
        lastWrite = WriteNamedPipeClient(GetPipeHandle(), "echo:" + items->GetString(0).ToString());
        return nullptr;
    }
    // Lets a test thread wait as a renderer body would.
    std::string CallAndWait(CefRefPtr<CefFrame> frame, const std::string& text) {
        // The object is built directly here and not by the factory, so the name has to be set by
        // hand. The browser side uses it to look up the creator in the map.
        SetName("QXH_testEcho");
        auto list = CefListValue::Create();
        list->SetString(0, text);
        std::string reply;
        SendSynchMessageToBrowserProcess(frame, reply, list);
        return reply;
    }
    // Shared by all instances and not reset in TearDown, so a test should read it only after its
    // own browser body has run.
    static inline std::atomic<int> lastWrite{0};
};

// Sends typed items one way.
class QXH_testSend : public QXH_Function {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override {
        auto list = CefListValue::Create();
        list->SetBool(0, true);
        list->SetInt(1, -7);
        list->SetDouble(2, 2.5);
        // The comma sits inside one item: the receiver must still count five items and not split
        // this string.
        list->SetString(3, "a,b");
        list->SetNull(4);
        SendAsynchMessageToBrowserProcess(frame, list);
        return nullptr;
    }
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override {
        received = ConvertArgsToCEFListValue();
        return nullptr;
    }
    // Holds a reference to the list after the function object is gone, and doubles as the signal
    // that the one-way call has arrived.
    static inline CefRefPtr<CefListValue> received;
};

// Creator stored in the factory map under a function's name. The caller owns the returned object
// and has to delete it.
template <class T>
QXH_Function* Make() {
    QXH_Function* f = new T();
    return f;
}

// The renderer's window binding, as the station's binder does it.
class Binder : public CefV8Handler {
public:
    // Each page call gets a fresh function object that lives for the length of its renderer body,
    // including any wait for a reply. An unknown name leaves retval unset and is still reported as
    // handled.
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString&) override {
        QXH_Function* function = QXHFunctionFactory::createQXHFunction(name.ToString(), arguments);
        if (function)
            retval =
                function->ExecuteInRendererProcess(CefV8Context::GetCurrentContext()->GetFrame());
        delete function;
        return true;
    }
    IMPLEMENT_REFCOUNTING(Binder);
};

// How the browser side answers page calls in a test.
enum class BrowserMode { RunAtOnce, Defer };

// Runs a page whose window functions come from the factory map, and passes each page call to its
// browser body at once or keeps it for the test to answer later. Tests change the mode before they
// make the call.
class PageCallTest : public ::testing::Test, protected PageCallPage {
protected:
    void SetUp() override {
        // Filled before the page starts, because the window binding below loops over this map; a
        // function absent from it would not be put on the window.
        QXHFunctionFactory::map = {{"QXH_testEcho", &Make<QXH_testEcho>},
                                   {"QXH_testSend", &Make<QXH_testSend>},
                                   {"QXH_EventSource", &Make<QXH_EventSource>}};
        // A fatal assertion inside StartPage returns only from StartPage. The wrapper makes SetUp
        // stop as well, so the test does not run without a page.
        ASSERT_NO_FATAL_FAILURE(StartPage(
            "lorrimer_test",
            [](CefRefPtr<CefV8Value> window) {
                // One handler serves all the functions; Execute tells them apart by the name it is
                // given.
                CefRefPtr<Binder> binder = new Binder();
                for (auto& [name, creator] : QXHFunctionFactory::map)
                    window->SetValue(name, CefV8Value::CreateFunction(name, binder),
                                     V8_PROPERTY_ATTRIBUTE_NONE);
            },
            [this](const std::string& name, const std::vector<std::string>& callArgs) {
                // The main frame's part: run the browser body on the UI thread.
                EXPECT_TRUE(CefCurrentlyOn(TID_UI));
                if (mode == BrowserMode::Defer)
                    deferred.emplace_back(name, callArgs);
                else
                    RunBrowserBody(name, callArgs);
            }));
    }
    void TearDown() override {
        // The page stops before the map is cleared, as a page call that is still being handled
        // looks up its creator there.
        StopPage();
        QXHFunctionFactory::map.clear();
        // An old list left here would satisfy the wait of a later one-way test before its own call
        // had arrived.
        QXH_testSend::received = nullptr;
    }
    // Builds a second object, separate from the renderer's, so the two bodies share nothing but
    // the name, the arguments and static members. A failed assertion here ends this helper only,
    // not the test that called it.
    static void RunBrowserBody(const std::string& name, const std::vector<std::string>& args) {
        QXH_Function* function = QXHFunctionFactory::createQXHFunction(name, args);
        ASSERT_NE(function, nullptr);
        function->ExecuteInBrowserProcess();
        delete function;
    }

    BrowserMode mode = BrowserMode::RunAtOnce;
    // Filled by the page-call callback on the UI thread and read by the test while it pumps that
    // same thread, so it has no lock.
    std::vector<std::pair<std::string, std::vector<std::string>>> deferred;
};
}  // namespace

TEST_F(PageCallTest, WaitingCallGetsTheReplyOfItsBrowserBody) {
    auto result = TestSurface::CallWindowFunction(browser->GetMainFrame(), "QXH_testEcho",
                                                  {CefV8Value::CreateString("hello")});
    ASSERT_TRUE(result.found) << result.failure;
    ASSERT_TRUE(result.value && result.value->IsString());
    EXPECT_EQ(result.value->GetStringValue().ToString(), "echo:hello");
    // "echo:" has 5 characters and "hello" has 5, so a complete write reports 10.
    EXPECT_EQ(QXH_testEcho::lastWrite.load(), 10);
}

// Both calls carry the same function name, so a reply matched by name alone could reach the wrong
// caller. Deferring the browser bodies keeps both callers waiting at the same time.
TEST_F(PageCallTest, TwoConcurrentCallsOfOneFunctionEachGetTheirOwnReply) {
    mode = BrowserMode::Defer;
    auto frame = browser->GetMainFrame();
    std::string replyA, replyB;
    // CallAndWait blocks, so each call needs its own thread while the test thread pumps the engine
    // and receives the page calls.
    std::thread a([&] { replyA = QXH_testEcho().CallAndWait(frame, "A"); });
    std::thread b([&] { replyB = QXH_testEcho().CallAndWait(frame, "B"); });
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return deferred.size() == 2; }, std::chrono::seconds(5)));
    // Answer in the opposite order of arrival.
    RunBrowserBody(deferred[1].first, deferred[1].second);
    RunBrowserBody(deferred[0].first, deferred[0].second);
    // The replies are plain strings written by the threads, so both joins must come before the
    // comparisons.
    a.join();
    b.join();
    EXPECT_EQ(replyA, "echo:A");
    EXPECT_EQ(replyB, "echo:B");
}

TEST_F(PageCallTest, CallWithoutReplyEndsAfterTheBoundedWaitAndALateReplyIsRefused) {
    LogCapture log;
    QXH_Function::SetReplyTimeout(std::chrono::milliseconds(150));
    mode = BrowserMode::Defer;  // the browser body writes nothing in time
    auto started = std::chrono::steady_clock::now();
    auto result = TestSurface::CallWindowFunction(browser->GetMainFrame(), "QXH_testEcho",
                                                  {CefV8Value::CreateString("x")});
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(result.found) << result.failure;
    EXPECT_EQ(result.value->GetStringValue().ToString(), "");  // empty reply, not the preset text
    // The limit lies far above the 150 ms timeout to leave room for a slow machine; it only proves
    // that the wait is bounded.
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(log.Contains("no reply to QXH_testEcho within 150 ms"));

    // The call did reach the browser side although its caller has given up. Its stored arguments
    // are used to run the body late, and the write then has to return -1.
    ASSERT_EQ(deferred.size(), 1u);
    RunBrowserBody(deferred[0].first, deferred[0].second);
    EXPECT_EQ(QXH_testEcho::lastWrite.load(), -1);
    EXPECT_TRUE(log.Contains("the caller of QXH_testEcho no longer waits"));
}

// Here the waiting thread is also the one that must run the browser body. The wait therefore has
// to let the page call through, or it would block its own answer until the timeout.
TEST_F(PageCallTest, RendererBodyRunDirectlyOnTheUiThreadStillGetsItsReply) {
    QXH_testEcho echo;
    EXPECT_EQ(echo.CallAndWait(browser->GetMainFrame(), "ui"), "echo:ui");
}

TEST_F(PageCallTest, ShutdownEndsACallThatWaitsForAReply) {
    mode = BrowserMode::Defer;  // no reply will come
    auto frame = browser->GetMainFrame();
    // CallAndWait returns an empty string when no reply comes, so a changed value proves that the
    // call returned.
    std::string reply = "unset";
    std::thread caller([&] { reply = QXH_testEcho().CallAndWait(frame, "late"); });
    // Shutdown starts only once the call has reached the browser side, which ensures that the
    // caller has already sent its request.
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return deferred.size() == 1; }, std::chrono::seconds(5)));
    const auto started = std::chrono::steady_clock::now();
    // CEF expects references to its objects to be released before CefShutdown. TearDown still
    // calls StopPage afterwards, with these members already cleared.
    browser = nullptr;
    handler = nullptr;
    SetGlobalPrimaryBrowser(nullptr);
    CefShutdown();  // the default reply wait is a minute; shutdown must not wait for it
    caller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(reply, "");
}

TEST_F(PageCallTest, OneWayCallCarriesTypedItemsInOrder) {
    auto result = TestSurface::CallWindowFunction(browser->GetMainFrame(), "QXH_testSend", {});
    ASSERT_TRUE(result.found) << result.failure;
    // The renderer body returns null, which the page sees as undefined. This result does not
    // depend on the browser body having run, hence the separate wait below.
    EXPECT_TRUE(result.value->IsUndefined());
    ASSERT_TRUE(TestSurface::PumpUntil([] { return QXH_testSend::received != nullptr; },
                                       std::chrono::seconds(5)));
    auto items = QXH_testSend::received;
    ASSERT_EQ(items->GetSize(), 5u);
    EXPECT_TRUE(items->GetBool(0));
    EXPECT_EQ(items->GetInt(1), -7);
    EXPECT_EQ(items->GetDouble(2), 2.5);
    EXPECT_EQ(items->GetString(3).ToString(), "a,b");
    // The null keeps its place as a fifth item instead of being dropped from the end.
    EXPECT_EQ(items->GetType(4), VTYPE_NULL);
}

TEST_F(PageCallTest, EventSourceRegistersThePagesListener) {
    auto listener = RecordingFunction::Create();
    auto result = TestSurface::CallWindowFunction(browser->GetMainFrame(), "QXH_EventSource",
                                                  {listener->MakeFunction("onEvent")});
    ASSERT_TRUE(result.found) << result.failure;
    EXPECT_TRUE(result.value->GetBoolValue());
    // An integer is not a function, so the registration is refused. The event below must still
    // reach the first listener.
    EXPECT_FALSE(TestSurface::CallWindowFunction(browser->GetMainFrame(), "QXH_EventSource",
                                                 {CefV8Value::CreateInt(1)})
                     .value->GetBoolValue());

    ASSERT_TRUE(EventHandler::InvokeEvent("/app/signout"));
    // The listener is called through the engine, so the test pumps until the call shows up.
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return listener->Calls().size() == 1; },
                                       std::chrono::seconds(5)));
    EXPECT_EQ(listener->Calls()[0].arguments[0]->GetStringValue().ToString(), "/app/signout");
}

TEST(LorrimerTest, ProcessTypeOfCommandLines) {
    struct Case {
        const char* line;
        client::ClientApp::ProcessType type;
    };
    // A line without a type switch means the browser process; "-user" does not change that. The
    // gpu-process and utility types both end up as OtherProcess.
    const Case cases[] = {
        {"wardmere.exe -user bob", client::ClientApp::BrowserProcess},
        {"wardmere.exe --type=renderer --lang=en", client::ClientApp::RendererProcess},
        {"wardmere.exe --type=zygote", client::ClientApp::ZygoteProcess},
        {"wardmere.exe --type=gpu-process", client::ClientApp::OtherProcess},
        {"wardmere.exe --type=utility --utility-sub-type=network", client::ClientApp::OtherProcess},
    };
    for (const auto& c : cases) {
        auto line = CefCommandLine::CreateCommandLine();
        line->InitFromString(c.line);
        EXPECT_EQ(client::ClientApp::GetProcessType(line), c.type) << c.line;
    }
}

TEST(LorrimerTest, FactoryMakesRegisteredFunctionsOnly) {
    QXHFunctionFactory::map = {{"QXH_testSend", &Make<QXH_testSend>}};
    std::unique_ptr<QXH_Function> known(QXHFunctionFactory::createQXHFunction(
        "QXH_testSend", std::vector<std::string>{"@reply=", "i:3"}));
    ASSERT_TRUE(known);
    EXPECT_EQ(known->GetName(), "QXH_testSend");
    // The "@reply=" entry does not count as an item, so "i:3" becomes item 0, and its "i:" prefix
    // makes it the integer 3.
    EXPECT_EQ(known->ConvertArgsToCEFListValue()->GetInt(0), 3);
    EXPECT_EQ(QXHFunctionFactory::createQXHFunction("QXH_unknown", std::vector<std::string>{}),
              nullptr);
    // These tests have no fixture to clean up after them, so they empty the shared map themselves.
    QXHFunctionFactory::map.clear();
}

TEST(LorrimerTest, BrowserBodyRunsWithoutAnEngineAndItsReplyIsRead) {
    QXHFunctionFactory::map = {{"QXH_testEcho", &Make<QXH_testEcho>}};
    auto items = CefListValue::Create();
    items->SetString(0, "direct");
    // This is the harness function, not the fixture's helper of the same name: it takes a value
    // list and returns what happened, including the reply text.
    auto outcome = RunBrowserBody("QXH_testEcho", items);
    EXPECT_TRUE(outcome.created && outcome.replied);
    EXPECT_EQ(outcome.reply, "echo:direct");
    EXPECT_FALSE(RunBrowserBody("QXH_unknown", nullptr).created);
    QXHFunctionFactory::map.clear();
}

TEST(LorrimerTest, ReplyWrittenAfterTheCallerGaveUpIsRefused) {
    // The browser body opened the channel while the caller still waited; the caller then timed
    // out. The write must fail rather than report a delivered reply.
    LogCapture log;
    // The waiting side opens first, because a client can only open a channel whose server end
    // exists; the last check relies on this.
    lorrimer::PipeHandle* waiting = lorrimer::OpenServer("QXH_testEcho#late");
    lorrimer::PipeHandle* writer = lorrimer::OpenClient("QXH_testEcho#late");
    ASSERT_TRUE(waiting && writer);
    lorrimer::Close(waiting);
    EXPECT_EQ(lorrimer::WriteReply(writer, "r", 1), -1);
    EXPECT_TRUE(log.Contains("the caller no longer waits"));
    // The writer's end is a handle of its own and must be closed even though the waiting end is
    // gone.
    lorrimer::Close(writer);
    EXPECT_EQ(lorrimer::OpenClient("QXH_testEcho#late"), nullptr);
}
