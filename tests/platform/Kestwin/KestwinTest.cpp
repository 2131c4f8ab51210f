// The browser-embedding framework over the headless engine: application objects, the client
// handler base, page events, page scripts and scheme registration.

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/TimeUtils.h"
#include "Brisolt/IniUtils.h"
#include "Kestwin/CefProxyUtils.h"
#include "Kestwin/CefSimpleHandler.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "Kestwin/PageEventRecorder.h"
#include "Kestwin/SimpleApp.h"
#include "cef/CefTask.h"
#include "cef/ConsoleText.h"
#include "cef/EngineTestSurface.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/HandlerFactory.h"

using cef_engine::FetchRequest;
using cef_engine::RecordingFunction;
using cef_engine::TestSurface;

namespace {
// Serves the fixed four-byte body "page". m_done is never set back, so one instance can answer one
// request only.
class TextHandler : public CefResourceHandler {
public:
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
        // The headers are ready at once, so the engine is told to go on before the call even
        // returns.
        callback->Continue();
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length, CefString&) override {
        response->SetStatus(200);
        response->SetMimeType("text/html");
        // Has to equal the number of bytes ReadResponse delivers in total.
        length = 4;
    }
    // The first call copies four bytes and returns true; the second reports zero bytes and returns
    // false, which ends the response.
    bool ReadResponse(void* out, int, int& read, CefRefPtr<CefCallback>) override {
        read = m_done ? 0 : 4;
        if (!m_done) std::memcpy(out, "page", 4);
        m_done = true;
        return read > 0;
    }
    void Cancel() override {}

private:
    bool m_done = false;
    IMPLEMENT_REFCOUNTING(TextHandler);
};

using TextFactory = NewHandlerFactory<TextHandler>;

// Filled by the renderer callbacks and read by the tests, with the mutex guarding the fields. The
// callbacks hold it by shared pointer, so it stays valid for as long as the renderer application
// exists.
struct RendererHooks {
    std::mutex mutex;
    std::vector<std::string> messages;
    std::vector<bool> crashNotices;
    bool sawExtraKey = false;
};

class KestwinTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root =
            std::filesystem::temp_directory_path() / ("kestwin_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        // Set before the engine starts, so that files found through the product root land in the
        // temporary folder.
        setenv("WARDMERE_ROOT", m_root.c_str(), 1);
        hooks = std::make_shared<RendererHooks>();
        // A local copy lets the lambdas share ownership of the hooks instead of capturing the
        // fixture's this pointer.
        auto h = hooks;
        CefSetRendererAppFactory([h]() -> CefRefPtr<CefApp> {
            CefRefPtr<SimpleAppRenderer> renderer = new SimpleAppRenderer(
                [h](CefRefPtr<CefBrowser> browser, cef_process_id_t source,
                    CefRefPtr<CefProcessMessage> message) {
                    {
                        // The lock ends before the message is passed on. Held across that call, it
                        // would deadlock as soon as the framework ran another hook, since each of
                        // them takes the same non-recursive mutex.
                        std::lock_guard<std::mutex> lock(h->mutex);
                        h->messages.push_back(message->GetName());
                    }
                    EventHandlerImpl::OnRendererMessageReceive(browser, source, message);
                },
                [h](CefRefPtr<CefDictionaryValue> extra) {
                    std::lock_guard<std::mutex> lock(h->mutex);
                    // The extra dictionary may be null. Each call overwrites the flag, so it
                    // describes the latest one.
                    h->sawExtraKey = extra && extra->HasKey("isMainBrowser");
                },
                [h](bool value) {
                    std::lock_guard<std::mutex> lock(h->mutex);
                    h->crashNotices.push_back(value);
                });
            // Binds a plain value on the page's window, which a case can read back to prove that
            // the callback ran.
            renderer->SetBrowserBridgeCallback([](CefRefPtr<CefV8Value> window) {
                window->SetValue("bridged", CefV8Value::CreateBool(true),
                                 V8_PROPERTY_ATTRIBUTE_NONE);
            });
            return renderer;
        });
        // Both arrays are static and writable because the arguments hold a char** rather than a
        // copy, and the list ends with a null as argv must.
        static char program[] = "kestwin_test";
        static char* argv[] = {program, nullptr};
        CefMainArgs args(1, argv);
        app = new SimpleAppBrowser(false);
        // The result -1 means that this is the browser process and should carry on; another value
        // would be the exit code of a finished subprocess.
        ASSERT_EQ(CefExecuteProcess(args, app, nullptr), -1);
        ASSERT_TRUE(
            SimpleApp::RegisterSchemeResourceHandlerFactory("https", "vixa", new TextFactory()));
        ASSERT_TRUE(CefInitialize(args, CefSettings(), app, nullptr));
    }
    void TearDown() override {
        // The global reference goes first, as no browser object may still be held when CefShutdown
        // runs.
        SetGlobalPrimaryBrowser(nullptr);
        SimpleApp::UnRegisterSchemeResourceHandlerFactory("https", "vixa");
        CefShutdown();
        // Clearing the factory releases the share of the hooks that its lambda holds.
        CefSetRendererAppFactory({});
        std::filesystem::remove_all(m_root);
    }
    // Creates the browser that calls without an explicit frame are aimed at: both InvokeEvent and
    // ExecuteJavascript return false until one has been set as primary. The isMainBrowser key is
    // what the renderer hook looks for.
    CefRefPtr<CefBrowser> MainBrowser(CefRefPtr<CefSimpleHandler> handler) {
        auto extra = CefDictionaryValue::Create();
        extra->SetBool("isMainBrowser", true);
        auto browser = TestSurface::CreateBrowser(handler, "https://vixa/index.html", extra);
        SetGlobalPrimaryBrowser(browser);
        return browser;
    }

    std::shared_ptr<RendererHooks> hooks;
    CefRefPtr<SimpleAppBrowser> app;
    std::filesystem::path m_root;
};
}  // namespace

TEST_F(KestwinTest, PageEventsReachTheListenersOfTheTargetFrame) {
    LogCapture log;
    EXPECT_FALSE(EventHandler::InvokeEvent("/app/signout"));  // no primary browser yet

    CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(nullptr);
    auto browser = MainBrowser(handler);
    ASSERT_TRUE(browser);
    auto recorder = RecordingFunction::Create();
    // A listener belongs to a page, so it is added from inside the script context of that page's
    // main frame.
    ASSERT_TRUE(TestSurface::RunInContext(browser->GetMainFrame(), [&](CefRefPtr<CefV8Context>) {
        EXPECT_TRUE(EventHandlerImpl::AddListener(recorder->MakeFunction("listener")));
    }));

    Json::Value value;
    value["index"] = 1;
    value["url"] = "https://app/x";
    EXPECT_TRUE(EventHandler::InvokeEvent("/app/signout"));
    EXPECT_TRUE(EventHandler::InvokeEvent("/healthcareApplication/openApplicationNewUrl", value));
    // A true from InvokeEvent says only that the event was sent; it reaches the listener while the
    // engine's tasks are pumped.
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return recorder->Calls().size() == 2; },
                                       std::chrono::seconds(5)));

    auto calls = recorder->Calls();
    // An event without a value calls the listener with its name alone; one with a value adds that
    // as a second argument.
    ASSERT_EQ(calls[0].arguments.size(), 1u);
    EXPECT_EQ(calls[0].arguments[0]->GetStringValue().ToString(), "/app/signout");
    ASSERT_EQ(calls[1].arguments.size(), 2u);
    EXPECT_EQ(calls[1].arguments[0]->GetStringValue().ToString(),
              "/healthcareApplication/openApplicationNewUrl");
    EXPECT_EQ(calls[1].arguments[1]->GetValue("index")->GetIntValue(), 1);
    EXPECT_EQ(calls[1].arguments[1]->GetValue("url")->GetStringValue().ToString(), "https://app/x");

    // The recorder plays a listening page and reads the value back as JSON.
    PageEventRecorder recorded(browser->GetMainFrame());
    // The recorder is a second listener on the same frame, so the next event reaches both of them.
    ASSERT_TRUE(recorded.Listening());
    EXPECT_TRUE(EventHandler::InvokeEvent("/healthcareApplication/openApplicationNewUrl", value));
    ASSERT_TRUE(recorded.WaitFor(1));
    // The text has no spaces and index comes before url, so an exact comparison is possible.
    EXPECT_EQ(recorded.Events()[0].json, R"({"index":1,"url":"https://app/x"})");

    // A frame whose page registered no listener: the event is dropped with a log line.
    auto sub = TestSurface::AddSubFrame(browser, "app", "https://vixa/app.html");
    // Naming the sub-frame keeps the event away from the main frame's listeners. The call still
    // succeeds, because the drop is found out only on the page's side.
    ASSERT_TRUE(EventHandler::InvokeEvent("/app/setWindowTitle", Json::Value("Title"), sub));
    ASSERT_TRUE(TestSurface::Flush());
    EXPECT_TRUE(log.Contains("page event /app/setWindowTitle dropped"));
    // Two events before the recorder and one after it make three; the one sent to the sub-frame
    // adds none.
    EXPECT_EQ(recorder->Calls().size(), 3u);
}

namespace {
// Stands for a script function that throws: returning true marks the call as handled, and the
// exception text makes the engine raise it.
class ThrowingListener : public CefV8Handler {
public:
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                 CefRefPtr<CefV8Value>&, CefString& exception) override {
        exception = "the page's listener failed";
        return true;
    }
    IMPLEMENT_REFCOUNTING(ThrowingListener);
};
}  // namespace

// The receipt of an event tells whether a listener of the page took it: one that ran it, not
// one that threw, nor a page with none; a receipt forgotten is told nothing.
TEST_F(KestwinTest, AnEventsReceiptTellsWhetherAListenerOfThePageTookIt) {
    CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(nullptr);
    auto browser = MainBrowser(handler);
    ASSERT_TRUE(browser);
    std::vector<bool> told;
    // Raises one event whose receipt appends its answer to told, so told[n] belongs to the n-th
    // event raised. A result of zero would mean that nothing was sent.
    const auto raise = [&] {
        return EventHandler::InvokeEventWithReceipt("/app/closed",
                                                    [&told](bool taken) { told.push_back(taken); });
    };
    ASSERT_NE(raise(), 0);
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return told.size() == 1; }, std::chrono::seconds(5)));
    EXPECT_FALSE(told[0]);  // no listener

    // Adds a listener next to those already there; nothing removes them during the case.
    const auto listen = [&](CefRefPtr<CefV8Handler> listener) {
        return TestSurface::RunInContext(browser->GetMainFrame(), [&](CefRefPtr<CefV8Context>) {
            EXPECT_TRUE(
                EventHandlerImpl::AddListener(CefV8Value::CreateFunction("listener", listener)));
        });
    };
    ASSERT_TRUE(listen(new ThrowingListener()));
    ASSERT_NE(raise(), 0);
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return told.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_FALSE(told[1]);  // its only listener threw

    auto recorder = RecordingFunction::Create();
    ASSERT_TRUE(TestSurface::RunInContext(browser->GetMainFrame(), [&](CefRefPtr<CefV8Context>) {
        EXPECT_TRUE(EventHandlerImpl::AddListener(recorder->MakeFunction("listener")));
    }));
    // The throwing listener is still registered, so this event has one that fails and one that
    // succeeds, and a single success is enough for true.
    ASSERT_NE(raise(), 0);
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return told.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_TRUE(told[2]);  // one of them ran it

    // Forgetting the receipt does not recall the event: the recorder still gets it, as its second
    // call after the one in the round before.
    EventHandler::ForgetReceipt(raise());
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return recorder->Calls().size() == 2; },
                                       std::chrono::seconds(5)));
    // Gives an unwanted answer the chance to arrive; without it the unchanged count would prove
    // little.
    ASSERT_TRUE(TestSurface::Flush());
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(KestwinTest, ScriptsRunInThePrimaryBrowserAndThrottledCallsAreSkipped) {
    // No primary browser exists yet, so there is nowhere to run the script and the call fails.
    EXPECT_FALSE(ExecuteJavascript("onVerifyFrameLoaded(\"%s\");", "x"));
    CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(nullptr);
    auto browser = MainBrowser(handler);
    ASSERT_TRUE(browser);
    EXPECT_TRUE(ExecuteJavascript("setActiveAdvancedControlTab(%d);", 3));
    // The throttle reads the process clock, moved here by hand; starting past the real clock,
    // a previous run of this site has aged out.
    std::atomic<std::int64_t> now{TimeUtils::GetCurTimeSinceBoot64() + 1000};
    // The lambda refers to a local variable, so the real clock has to be put back before this case
    // ends.
    TimeUtils::SetClockForTesting([&now] { return now.load(); });
    int ran = 0;
    // Call 0 runs. Calls 1 and 2 come at the same clock value, inside the interval of 100, and are
    // skipped. Call 3 comes 120 later and runs, which makes two.
    for (int i = 0; i < 4; ++i) {
        if (i == 3) now += 120;
        ran += ThrottledExecuteJavascript(100, "updateVolume(%d);", i) ? 1 : 0;
    }
    TimeUtils::SetClockForTesting({});
    EXPECT_EQ(ran, 2);
    auto scripts = TestSurface::ScriptsRun(browser->GetMainFrame());
    // One plain script and two throttled ones. The skipped calls are dropped, not postponed: the
    // values 1 and 2 never reach the page.
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].code, "setActiveAdvancedControlTab(3);");
    EXPECT_EQ(scripts[1].code, "updateVolume(0);");
    EXPECT_EQ(scripts[2].code, "updateVolume(3);");
}

TEST_F(KestwinTest, RendererApplicationRunsItsHooksAndTheBridgeCallback) {
    LogCapture log;
    CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(nullptr);
    auto browser = MainBrowser(handler);
    ASSERT_TRUE(browser);
    auto bridged = TestSurface::CallWindowFunction(browser->GetMainFrame(), "bridged", {});
    EXPECT_EQ(bridged.failure,
              "window.bridged is not a function");  // a bool was bound, as the callback chose

    bool windowHasValue = false;
    ASSERT_TRUE(
        TestSurface::RunInContext(browser->GetMainFrame(), [&](CefRefPtr<CefV8Context> context) {
            // Script values are used only inside the context, so the case carries out a plain
            // bool.
            windowHasValue = context->GetGlobal()->GetValue("bridged")->GetBoolValue();
        }));
    EXPECT_TRUE(windowHasValue);

    // The message goes out and the call reports success, but the renderer refuses to crash. It
    // leaves a log line and one crash notice instead, and the process lives on.
    EXPECT_TRUE(EventHandler::ForceRendererCrash());
    ASSERT_TRUE(TestSurface::Flush());
    // The hooks may be written from another thread, so even after the flush they are read under
    // their lock.
    std::lock_guard<std::mutex> lock(hooks->mutex);
    EXPECT_TRUE(hooks->sawExtraKey);
    EXPECT_EQ(hooks->crashNotices, std::vector<bool>{true});
    EXPECT_EQ(hooks->messages, std::vector<std::string>{EventHandlerImpl::kForceCrashMessage});
    EXPECT_TRUE(log.Contains("forced renderer crash refused"));
}

TEST_F(KestwinTest, ClosingTheLastBrowserEndsTheMessageLoop) {
    // Two handlers share the three browsers, two to one, to show that each keeps a list of its own
    // while the message loop counts them all.
    CefRefPtr<CefSimpleHandler> main = new CefSimpleHandler(nullptr);
    CefRefPtr<CefSimpleHandler> other = new CefSimpleHandler(nullptr);
    auto first = TestSurface::CreateBrowser(main, "https://vixa/index.html");
    auto second = TestSurface::CreateBrowser(main, "https://vixa/second.html");
    auto third = TestSurface::CreateBrowser(other, "https://vixa/third.html");
    ASSERT_TRUE(first && second && third);
    auto list = main->GetBrowserList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0]->IsSame(first));  // oldest first

    main->CloseAllBrowsers(true);
    // IsClosed turns true once the last browser of this handler has gone; the browser of the other
    // handler is untouched.
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return main->IsClosed(); }, std::chrono::seconds(5)));
    EXPECT_EQ(other->GetBrowserCount(), 1u);
    // CefRunMessageLoop blocks this thread, so the closing is posted beforehand and runs from
    // inside the loop. The lambda holds its own reference to the handler.
    CefPostTask(TID_UI, [other] { other->CloseAllBrowsers(false); });
    CefRunMessageLoop();  // returns once the last browser of every handler has closed
    EXPECT_TRUE(other->IsClosed());
}

TEST_F(KestwinTest, SchemeFactoriesRegisterAndUnregisterByPair) {
    FetchRequest request;
    request.url = "https://vixa/index.html";
    EXPECT_EQ(TestSurface::Fetch(request).body, "page");
    // The removal takes effect at once, for the next fetch. A second removal finds nothing and
    // returns false, which is also what TearDown gets after this case and ignores.
    EXPECT_TRUE(SimpleApp::UnRegisterSchemeResourceHandlerFactory("https", "vixa"));
    EXPECT_FALSE(TestSurface::Fetch(request).ok);
    EXPECT_FALSE(SimpleApp::UnRegisterSchemeResourceHandlerFactory("https", "vixa"));
}

TEST_F(KestwinTest, UrlsListedInTheIniOpenAsPopupBrowsers) {
    // The option holds a list separated by semicolons; the blank after the first one must not
    // become part of the second address.
    ASSERT_TRUE(IniUtils::WriteValue<std::string>(IniUtils::IniFile::GetVIXAIniPath(),
                                                  "EngineeringOnly", "OpenUrlsInPopupWindows",
                                                  "https://vixa/a.html; https://vixa/b.html"));
    CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(nullptr);
    EXPECT_EQ(handler->OpenUrlsInPopupWindowsIfIniOptionSet(nullptr, CefBrowserSettings()), 2);
    // The returned 2 counts the addresses handled; the browsers themselves appear later, so the
    // case waits for them.
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return handler->GetBrowserCount() == 2; },
                                       std::chrono::seconds(5)));
    ASSERT_TRUE(TestSurface::Flush());
    // The list is in order of creation, so index 1 is the second address of the option.
    EXPECT_EQ(handler->GetBrowserList()[1]->GetMainFrame()->GetURL().ToString(),
              "https://vixa/b.html");
}

TEST_F(KestwinTest, PreferredProxyIndexDrivesTheHandlersProxyFlag) {
    const auto ini = IniUtils::GetGenericIniPath();
    ASSERT_TRUE(IniUtils::WriteValue<int>(ini, "CefProxy", "NumProxyServers", 2));
    ASSERT_TRUE(IniUtils::WriteValue<std::string>(ini, "CefProxy", "ProxyServer1", "127.0.0.1:9"));
    ASSERT_TRUE(
        IniUtils::WriteValue<std::string>(ini, "CefProxy", "ProxyServer2", "proxy-b.invalid"));
    CefProxyUtils proxies(ini, NetworkEnvironmentConfig());
    ASSERT_EQ(proxies.GetNumProxyServers(), 2u);
    // Proxy numbers start at 1, as the keys do: 2 names ProxyServer2, and 3, beyond the two
    // configured, gives an empty text.
    EXPECT_EQ(proxies.GetProxyServerDomain(2), "proxy-b.invalid");
    EXPECT_EQ(proxies.GetProxyServerDomain(3), "");

    // Created before the index changes, so the flag has to follow the notifications and not just a
    // value read at construction.
    CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(nullptr);
    EXPECT_FALSE(handler->IsProxyEnabled());
    for (auto [index, enabled] :
         {std::pair{2u, true}, std::pair{3u, false}, std::pair{1u, true}, std::pair{0u, false}}) {
        // Only 1 and 2 name a configured proxy; 0 and 3 switch the flag off. The order 2, 3, 1, 0
        // changes the flag at every step, so a missed notification fails the check.
        CefProxyUtils::s_preferredCefProxyIndex.Set(index);
        CefProxyUtils::s_preferredCefProxyIndex.Notify();
        EXPECT_EQ(handler->IsProxyEnabled(), enabled) << index;
    }

    auto& reachability = CefProxyReachabilityResults::inst();
    // The probes run in the background; the results may be read only after the wait below has
    // succeeded.
    reachability.RefreshReachabilityResults();
    ASSERT_TRUE(reachability.WaitForResults(std::chrono::seconds(10)));
    auto results = reachability.GetResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].reachable);  // nothing listens on the discard port
    // Names under .invalid are reserved never to resolve, so this proxy fails at the name lookup.
    EXPECT_FALSE(results[1].reachable);
}

// Calls the handler directly with a null browser, so this case needs neither the fixture nor a
// started engine.
TEST(CefSimpleHandlerConsole, AMessageIsLoggedOnceCutToItsBoundWithItsSourceWithoutQuery) {
    CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(nullptr);
    LogCapture log;
    // The length is 5 + 8388608 + 3 = 8388616 bytes. The marks at both ends show which part of the
    // text survives the cut.
    const std::string huge = "start" + std::string(8u << 20, 'x') + "end";
    handler->OnConsoleMessage(nullptr, LOGSEVERITY_INFO, huge, "https://vixa/app.js?token=T0KEN",
                              12);
    // The text begins with a two-byte character and has 5002 bytes; with no source given it must
    // still produce exactly one line.
    handler->OnConsoleMessage(nullptr, LOGSEVERITY_ERROR, "\xC3\xA9" + std::string(5000, 'y'), "",
                              1);
    const auto lines = log.Texts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("https://vixa/app.js:12: start"), std::string::npos);
    // The line states the full length, so a reader can see how much was cut away.
    EXPECT_NE(lines[0].find("(" + std::to_string(huge.size()) + " bytes in all)"),
              std::string::npos);
    // The query of the source address may carry a secret, so it must not reach the log.
    EXPECT_EQ(lines[0].find("T0KEN"), std::string::npos);
    EXPECT_EQ(lines[0].find("end"), std::string::npos);
    // The extra 200 leave room for the source, the line number and the note on the length around
    // the bounded text.
    EXPECT_LT(lines[0].size(), cef_engine::kConsoleTextMax + 200u);
}
