// Page functions are bound only on the web application's own frames, and page calls reach the
// main frame as payload tokens, in order, from the browsers allowed to make them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kestwin/CefSimpleHandler.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/SimpleApp.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_Function.h"
#include "apps/Wardmere/WebHost/PageCallForwarding.h"
#include "apps/Wardmere/WebHost/PageCallPolicy.h"
#include "apps/Wardmere/WebHost/PageFunctionBinder.h"
#include "cef/CefApp.h"
#include "cef/CefRequest.h"
#include "cef/CefResourceHandler.h"
#include "cef/EngineTestSurface.h"
#include "tests/support/EmptyPage.h"
#include "tests/support/TempProductRoot.h"
#include "win32/Window.h"

using cef_engine::TestSurface;
using namespace pagecallpolicy;

// The policy functions take the URL and the host as plain arguments, so this test needs no engine,
// window or configuration.
TEST(PageCallPolicyTest, OnlyTheWebApplicationsOriginAndTheSignInAllowList) {
    struct Case {
        const char* url;
        bool same;
    };
    const Case origins[] = {
        {"https://vixa/index.html#!/signinIdp", true},
        {"https://VIXA", true},
        {"https://vixa?x=1", true},
        {"http://vixa/", false},
        {"https://vixa.evil.example/", false},
        {"https://vixa@evil.example/", false},
        {"https://vixa:8443/", false},
        {"https://evil/vixa", false},
        {"", false},
    };
    for (const auto& c : origins) EXPECT_EQ(IsWebApplicationOrigin(c.url, "vixa"), c.same) << c.url;
    // An empty host setting matches no page, not even the application's usual address.
    EXPECT_FALSE(IsWebApplicationOrigin("https://vixa/", ""));

    EXPECT_TRUE(
        AcceptPageCall(kMainBrowser, "https://vixa/index.html", "QXH_setMicrophoneMute", "vixa"));
    EXPECT_FALSE(
        AcceptPageCall(kMainBrowser, "https://idp.example/login", "QXH_setMicrophoneMute", "vixa"));
    // The header browser is held to a list of names even on the application's own origin:
    // QXH_showBrowser passes here and QXH_rebootRobot, from the same host, is refused below.
    EXPECT_TRUE(AcceptPageCall(kIdentityProviderHeaderBrowser, "https://vixa/index.html",
                               "QXH_showBrowser", "vixa"));
    EXPECT_FALSE(
        AcceptPageCall(kIdentityProviderHeaderBrowser, "https://vixa/", "QXH_rebootRobot", "vixa"));
    // An empty URL does not help a sign-in browser. The main browser is treated differently, as
    // the forwarding test below shows with its third accepted call.
    EXPECT_FALSE(AcceptPageCall(kIdentityProviderBrowser, "", "QXH_sendQXHCommand", "vixa"));
}

namespace {

// Answers inside the renderer and echoes its first argument, so one call proves both that the
// function was bound and that its arguments arrived: "1" comes back as "pong:1", and no arguments
// as "pong:".
class QXH_testPing : public QXH_Function {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override {
        auto args = GetArgumentsForRenderer();
        return CefV8Value::CreateString(
            "pong:" + (args.empty() ? std::string() : args[0]->GetStringValue().ToString()));
    }
};

QXH_Function* MakePing() {
    return new QXH_testPing();
}

// Runs the engine inside the test process with a renderer application that binds page functions.
// The function table and the renderer factory are in place before the engine starts, so they are
// ready when a test creates its first browser.
class PageFunctionBinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.Path() / "config");
        std::ofstream(root.Path() / "config" / "NetworkEnvironment.json")
            << R"({"services": [{"service": 6, "platform": 0, "scheme": "https", "host": "vixa"}]})";
        QXHFunctionFactory::map = {{"QXH_testPing", &MakePing}};
        CefSetRendererAppFactory([]() -> CefRefPtr<CefApp> {
            CefRefPtr<SimpleAppRenderer> app = new SimpleAppRenderer(
                &EventHandlerImpl::OnRendererMessageReceive, nullptr, nullptr);
            // This callback is what puts the functions on a frame's window object; the tests then
            // look for them there by name.
            app->SetBrowserBridgeCallback(&BindQXHWindowFunctions);
            return app;
        });
        static char program[] = "shell_tests";
        static char* argv[] = {program, nullptr};
        CefMainArgs args(1, argv);
        // CefExecuteProcess returns -1 when the command line names no child process type, which
        // means this process is the browser process and start-up may go on.
        ASSERT_EQ(CefExecuteProcess(args, nullptr, nullptr), -1);
        ASSERT_TRUE(CefInitialize(args, CefSettings(), nullptr, nullptr));
        // Both hosts are answered by factories inside the process, so the two origins can be
        // loaded without a server for either.
        ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "vixa", new EmptyPageFactory()));
        ASSERT_TRUE(
            CefRegisterSchemeHandlerFactory("https", "idp.example", new EmptyPageFactory()));
        // The callback receives raw pointers that it has to delete itself; nothing here looks at
        // the call.
        handler = new CefSimpleHandler(
            [](const std::string* name, const std::vector<std::string>* callArgs) {
                delete name;
                delete callArgs;
            });
    }
    // The handler reference is dropped before CefShutdown because CEF objects must be released
    // before the engine goes down. The factory and the function table are process-wide, so they
    // are emptied for the tests that follow.
    void TearDown() override {
        handler = nullptr;
        CefShutdown();
        CefSetRendererAppFactory({});
        QXHFunctionFactory::map.clear();
    }
    TempProductRoot root;
    CefRefPtr<CefSimpleHandler> handler;
};

}  // namespace

TEST_F(PageFunctionBinderTest, TheWebApplicationsFrameHasThePageFunctionsAnotherOriginHasNone) {
    CefRefPtr<CefBrowser> browser = TestSurface::CreateBrowser(handler, "https://vixa/index.html");
    ASSERT_TRUE(browser);
    auto result = TestSurface::CallWindowFunction(browser->GetMainFrame(), "QXH_testPing",
                                                  {CefV8Value::CreateString("1")});
    // "found" tells whether the window has the function at all, "handled" whether the call was
    // taken, and only then is the value worth reading. The refusals below therefore test "found"
    // alone.
    ASSERT_TRUE(result.found) << result.failure;
    EXPECT_TRUE(result.handled);
    ASSERT_TRUE(result.value && result.value->IsString());
    EXPECT_EQ(result.value->GetStringValue().ToString(), "pong:1");

    // The foreign frame sits in the same browser as the application's page, so its missing
    // function shows that binding is decided for each frame and not for the browser.
    CefRefPtr<CefFrame> provider =
        TestSurface::AddSubFrame(browser, "idp", "https://idp.example/login");
    ASSERT_TRUE(provider);
    EXPECT_FALSE(TestSurface::CallWindowFunction(provider, "QXH_testPing", {}).found);

    // Here the other origin is the main frame of its own browser, which shows that being a main
    // frame is not enough to get the functions.
    CefRefPtr<CefBrowser> idpBrowser =
        TestSurface::CreateBrowser(handler, "https://idp.example/authorize");
    ASSERT_TRUE(idpBrowser);
    EXPECT_FALSE(
        TestSurface::CallWindowFunction(idpBrowser->GetMainFrame(), "QXH_testPing", {}).found);
    TestSurface::CloseBrowser(idpBrowser, true);
    TestSurface::CloseBrowser(browser, true);
}

namespace {

// Filled by FrameProc in the order in which messages are dispatched, which is how the test sees
// post order.
std::vector<std::string> g_ran;

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PROCESS_CEF_MESSAGE) {
        // TakePageCall moves the payloads out of the tokens into a local object. A token that
        // stands for nothing leaves its part null, so both parts are tested before they are read.
        PageCall call = TakePageCall(wParam, lParam);
        if (call.name && call.arguments) g_ran.push_back(*call.name + ":" + (*call.arguments)[0]);
        return 0;  // both parts freed here, whatever happened
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(PageCallForwardingTest, CallsReachTheFrameInPostOrderRefusedOnesAndForgedTokensDoNothing) {
    TempProductRoot root;
    std::filesystem::create_directories(root.Path() / "config");
    std::ofstream(root.Path() / "config" / "NetworkEnvironment.json")
        << R"({"services": [{"service": 6, "platform": 0, "scheme": "https", "host": "vixa"}]})";
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "PageCallTestFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "PageCallTestFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    // The name and the arguments are handed over as unique_ptr, so the caller keeps nothing to
    // free whether the call is posted or refused.
    auto call = [&](int kind, const char* url, const char* name, const char* arg) {
        return ForwardPageCall(
            frame, kind, url, std::make_unique<std::string>(name),
            std::make_unique<std::vector<std::string>>(std::vector<std::string>{arg}));
    };
    // Accepted calls carry the numbers 1, 2 and 3 and refused ones carry "x", so any refused call
    // that slipped through would show up in g_ran.
    EXPECT_TRUE(call(kMainBrowser, "https://vixa/index.html", "QXH_setVolume", "1"));
    EXPECT_FALSE(call(kIdentityProviderBrowser, "https://idp.example/", "QXH_setVolume", "x"));
    EXPECT_FALSE(call(kIdentityProviderHeaderBrowser, "https://vixa/", "QXH_rebootRobot", "x"));
    EXPECT_TRUE(call(kIdentityProviderHeaderBrowser, "https://vixa/", "QXH_showBrowser", "2"));
    // The main browser's call is accepted with an empty URL, although IsWebApplicationOrigin
    // answers false for one.
    EXPECT_TRUE(call(kMainBrowser, "", "QXH_setVolume", "3"));
    PostMessageA(frame, WM_PROCESS_CEF_MESSAGE, 0xdeadbeef, 0x1234);  // as another process could
    // The accepted calls are dispatched here, on this thread, followed by the forged message,
    // which must add no entry.
    win32::PumpPendingMessages();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"QXH_setVolume:1", "QXH_showBrowser:2",
                                               "QXH_setVolume:3"}));
    DestroyWindow(frame);
}

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/Core/MessagePayloads.h"

namespace {

std::vector<std::string> g_bodies;

class QXH_testRecord : public QXH_Function {
public:
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override {
        // Index 0 yields "x" although the posted items are "@reply=" and "s:x": the reply item and
        // the type prefix are already gone when a body reads its arguments.
        g_bodies.push_back(GetName() + ":" + ConvertArgsToCEFListValue()->GetString(0).ToString());
        return nullptr;
    }
};
// Stands for a body that fails. The exception has to be caught before it leaves the window
// procedure, and its text "boom" is expected in the log.
class QXH_testThrow : public QXH_Function {
public:
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override { throw std::runtime_error("boom"); }
};
QXH_Function* MakeRecord() {
    return new QXH_testRecord();
}
QXH_Function* MakeThrow() {
    return new QXH_testThrow();
}

LRESULT DispatchingFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The whole handling of a call, from taking the tokens to running the body and logging a
    // failure, is left to RunPageCallMessage, unlike FrameProc above, which only records.
    if (message == WM_PROCESS_CEF_MESSAGE) return RunPageCallMessage(wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(PageCallDispatchTest, BodiesRunInPostOrderFailuresAreLoggedAndEveryPayloadIsFreed) {
    TempProductRoot root;
    std::filesystem::create_directories(root.Path() / "config");
    std::ofstream(root.Path() / "config" / "NetworkEnvironment.json")
        << R"({"services": [{"service": 6, "platform": 0, "scheme": "https", "host": "vixa"}]})";
    QXHFunctionFactory::map = {{"QXH_testRecord", &MakeRecord}, {"QXH_testThrow", &MakeThrow}};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DispatchingFrameProc;
    wc.lpszClassName = "PageCallDispatchFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "PageCallDispatchFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    LogCapture log;
    // The payload store is shared by the process, so the test compares with the count at its start
    // instead of expecting zero.
    const size_t before = MessagePayloads::Process().Count();
    // Two items per call: the reply channel and one string, as the framework gives them.
    for (const char* name : {"QXH_testRecord", "QXH_nope", "QXH_testThrow", "QXH_testRecord"})
        ASSERT_TRUE(ForwardPageCall(frame, kMainBrowser, "https://vixa/index.html",
                                    std::make_unique<std::string>(name),
                                    std::make_unique<std::vector<std::string>>(
                                        std::vector<std::string>{"@reply=", "s:x"})));
    win32::PumpPendingMessages();
    // The first and the last of the four calls are recorded, so neither the unknown name nor the
    // exception between them stops later messages.
    EXPECT_EQ(g_bodies, (std::vector<std::string>{"QXH_testRecord:x", "QXH_testRecord:x"}));
    EXPECT_TRUE(log.Contains("Failed to process CEF message: unimplememted function: QXH_nope"));
    EXPECT_TRUE(log.Contains("Failed to process CEF message: boom"));
    // The count is back where it began, so the payloads of the two failed calls were released as
    // well.
    EXPECT_EQ(MessagePayloads::Process().Count(), before);
    DestroyWindow(frame);
    QXHFunctionFactory::map.clear();
}

#include "Lorrimer/ReplyChannel.h"

TEST(PageCallForwardingTest, ARefusedOrUnpostableWaitingCallIsAnsweredAtOnceWithItsInitialReply) {
    TempProductRoot root;
    std::filesystem::create_directories(root.Path() / "config");
    std::ofstream(root.Path() / "config" / "NetworkEnvironment.json")
        << R"({"services": [{"service": 6, "platform": 0, "scheme": "https", "host": "vixa"}]})";
    struct Case {
        const char* what;
        int kind;
        HWND frame;
        const char* name;
        const char* initial;
    };
    // Every row passes a null window, so nothing can be posted, and each expects the reply that
    // belongs to its function name. A name without a table entry still gets an answer, an empty
    // one.
    const Case cases[] = {
        {"off the sign-in allow-list", kIdentityProviderBrowser, nullptr, "QXH_isBoxZoomAllowed",
         "0"},
        {"no main frame to post to", kMainBrowser, nullptr, "QXH_resultCodeToUIMessage", "{}"},
        {"a name outside the table", kMainBrowser, nullptr, "QXH_noSuchFunction", ""},
    };
    for (const Case& c : cases) {
        // The call number keeps channel names apart even for the same function: number 7 would
        // give "QXH_isBoxZoomAllowed#7".
        const std::string channel =
            std::string(c.name) + "#" + std::to_string(lorrimer::NextCallNumber());
        // The server end is opened before the call because the reply is sent while ForwardPageCall
        // runs.
        lorrimer::PipeHandle* server = lorrimer::OpenServer(channel);
        ASSERT_TRUE(server);
        EXPECT_FALSE(ForwardPageCall(c.frame, c.kind, "https://vixa/index.html",
                                     std::make_unique<std::string>(c.name),
                                     std::make_unique<std::vector<std::string>>(
                                         std::vector<std::string>{"@reply=" + channel, "s:x"})))
            << c.what;
        // A wait of zero passes only if the reply is already there, which is what "at once" means
        // for a page blocked on its call.
        ASSERT_TRUE(lorrimer::WaitForReply(server, std::chrono::milliseconds(0))) << c.what;
        {
            // The bytes are read under the channel's mutex, and the inner block releases it before
            // Close is called.
            std::lock_guard lock(server->channel->mutex);
            EXPECT_EQ(server->channel->bytes, c.initial) << c.what;
        }
        lorrimer::Close(server);
    }
}
