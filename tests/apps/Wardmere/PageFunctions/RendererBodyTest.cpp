// Page calls end to end through the built-in engine: the page calls a function on its window,
// the station's renderer body tests and sends (or answers locally), the browser side runs on
// the UI thread and the reply comes back.

#include <filesystem>
#include <fstream>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Kestwin/CefProxyUtils.h"
#include "PageFunctionEngine.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Constants.h"
#include "win32/Process.h"
#include "win32/ProcessMemory.h"
#include "win32/ScreenDc.h"
#include "win32/Window.h"

using namespace page_function_testing;

namespace {

// Adds helpers that look through the recorded calls. A call that the renderer body refuses, or
// answers locally, leaves no record, so the tests can tell a refusal from a sent call even when
// the page sees the same value.
class RendererBodies : public PageFunctionEngine {
protected:
    // A function value to pass as an argument where the rules must refuse one.
    CefRefPtr<CefV8Value> AFunction() { return CefV8Value::CreateFunction("f", new TestBinder()); }
    // The items of the one call that reached the browser side, or null when none did.
    CefRefPtr<CefListValue> SentItems(const std::string& name) {
        // A later match overwrites an earlier one, so with several calls of one name the last
        // one's items are returned. Clear arrived first when an older call could be mistaken for
        // the new one.
        CefRefPtr<CefListValue> items;
        for (const ArrivedCall& call : arrived)
            if (call.name == name) items = call.Items();
        return items;
    }
    bool Sent(const std::string& name) {
        for (const ArrivedCall& call : arrived)
            if (call.name == name) return true;
        return false;
    }
};

// Runs each case through the real page call and checks only whether it reached the browser side.
// Being refused is silent for the page: the value is missing or undefined either way.
TEST_F(RendererBodies, ArgumentTestsDecideWhatIsSent) {
    struct Case {
        const char* name;
        CefV8ValueList args;
        bool sent;
    } cases[] = {
        {"QXH_setMicrophoneMute", {Str("yes")}, true},  // only "not a function"
        {"QXH_setMicrophoneMute", {CefV8Value::CreateUndefined()}, true},
        {"QXH_setMicrophoneMute", {AFunction()}, false},
        {"QXH_setMicrophoneMute", {Bool(true), Bool(true)}, false},  // one too many
        {"QXH_setRemoteVideoMute", {Str("yes")}, false},             // real boolean test
        {"QXH_enablePictureInPicture", {Bool(true)}, false},
        {"QXH_sendQXHCommand", {Str("a"), Int(1)}, false},
        {"QXH_sipPluriSenceReconnectAsRole", {Str("2")}, false},
        {"QXH_launchUrlInDefaultBrowser", {Int(42)}, false},
        {"QXH_feccDirection", {Int(4), Bool(true)}, false},  // no such direction
        {"QXH_feccDirection", {Int(3), Bool(true)}, true},
        // These read their arguments without a count test: too few now send nothing.
        {"QXH_goToLocation", {Int(1)}, false},
        {"QXH_fullScreenMode", {Bool(true)}, false},
        {"QXH_thumbnailMode", {}, false},
        {"QXH_removeEndPointFromList", {}, false},
        {"QXH_mediaControlsSliderSeek", {}, false},
        {"QXH_goToLocation", {Int(1), Bool(false)}, true},
    };
    for (const Case& c : cases) {
        // Several cases share a function name, so a call left from the case before would make a
        // refused one look sent.
        arrived.clear();
        auto result = Call(c.name, c.args);
        EXPECT_TRUE(result.value == nullptr || result.value->IsUndefined()) << c.name;
        EXPECT_EQ(Sent(c.name), c.sent) << c.name << " with " << c.args.size() << " arguments";
    }
}

TEST_F(RendererBodies, ListsCarryTheTypesAndOrderOfTheTable) {
    Call("QXH_connectToEndPoint", {Str("ep"), Bool(true), Bool(false)});
    auto items = SentItems("QXH_connectToEndPoint");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->GetSize(), 4u);
    EXPECT_EQ(items->GetString(0).ToString(), "ep");
    EXPECT_TRUE(items->GetBool(1));
    EXPECT_FALSE(items->GetBool(2));
    // The page passed three arguments, yet the list has four items: the optional last one is
    // filled with an empty text, so the browser body can read index 3 without a count test.
    EXPECT_EQ(items->GetType(3), VTYPE_STRING);
    EXPECT_EQ(items->GetString(3).ToString(), "");

    arrived.clear();
    // A function in the optional place and a fifth argument are both refused; one check after the
    // two calls covers both.
    Call("QXH_connectToEndPoint", {Str("ep"), Bool(true), Bool(false), AFunction()});
    Call("QXH_connectToEndPoint", {Str("ep"), Bool(true), Bool(false), Str("x"), Str("y")});
    EXPECT_FALSE(Sent("QXH_connectToEndPoint"));

    // One flag, eight integers and a zoom factor make ten arguments. Index 8 holds the last
    // integer, 7 * 10 = 70, and index 9 the double.
    CefV8ValueList startup = {Bool(true)};
    for (int i = 0; i < 8; ++i) startup.push_back(Int(i * 10));
    startup.push_back(Dbl(1.5));
    Call("QXH_farrowbyStartup", startup);
    items = SentItems("QXH_farrowbyStartup");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->GetSize(), 10u);
    EXPECT_EQ(items->GetInt(8), 70);
    EXPECT_EQ(items->GetDouble(9), 1.5);

    Call("QXH_startScreenShare", {Bool(false), Bool(true), Dbl(1234)});
    items = SentItems("QXH_startScreenShare");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetSize(), 3u);
    EXPECT_EQ(items->GetDouble(2), 1234.0);
    arrived.clear();
    // The third argument is required here, unlike the optional one above. The refused call still
    // returns a bool, false, because the page expects an answer.
    auto refused = Call("QXH_startScreenShare", {Bool(false), Bool(true)});
    EXPECT_FALSE(refused.value->GetBoolValue());
    EXPECT_FALSE(Sent("QXH_startScreenShare"));

    // No arguments read: no list at all, whatever the page passed.
    Call("QXH_mediaCtrlPlay", {Int(1)});
    // The call itself was recorded, so SentItems is not null; a list that was not sent reads as an
    // empty one on the browser side.
    EXPECT_EQ(SentItems("QXH_mediaCtrlPlay")->GetSize(), 0u);
}

TEST_F(RendererBodies, WaitingCallsWithoutABrowserBodyGetTheirInitialReplyAtOnce) {
    LogCapture log;
    ClearBrowserBodies();  // as a build before a function's body is written
    // The initial reply depends on the function: false for this one, "{}" for the message below,
    // so the page gets a value of the type it expects.
    auto zoomAllowed = Call("QXH_isBoxZoomAllowed", {Bool(true)});
    EXPECT_FALSE(zoomAllowed.value->GetBoolValue());
    auto message = Call("QXH_resultCodeToUIMessage", {Int(3), Str("Robot")});
    EXPECT_EQ(message.value->GetStringValue().ToString(), "{}");
    EXPECT_TRUE(log.Contains("QXH_resultCodeToUIMessage has no browser body in this build"));
    EXPECT_FALSE(log.Contains("no reply to"));  // answered, not timed out

    // A failed test answers the initial reply without sending (and reports it here).
    arrived.clear();
    // The first argument must be a real integer; the text "3" is not converted.
    auto failed = Call("QXH_resultCodeToUIMessage", {Str("3"), Str("Robot")});
    EXPECT_EQ(failed.value->GetStringValue().ToString(), "{}");
    EXPECT_FALSE(Sent("QXH_resultCodeToUIMessage"));
    EXPECT_TRUE(log.Contains("paramsValid"));
}

// Each getter is asked again after the state behind it changes, which shows that the answer is
// computed per call and not kept from the first one.
TEST_F(RendererBodies, BooleanGettersAnswerFromTheirHooks) {
    // The test control's state outlives the test, so it is reset at both ends.
    GallwentTestControl::Reset();
    // With 1 as the second value the station is the host, with 2 it is a guest.
    GallwentTestControl::SetConnected(true, 1);
    EXPECT_TRUE(Call("QXH_isHost").value->GetBoolValue());
    EXPECT_FALSE(Call("QXH_isGuest").value->GetBoolValue());
    GallwentTestControl::SetConnected(true, 2);
    EXPECT_FALSE(Call("QXH_isHost").value->GetBoolValue());
    EXPECT_TRUE(Call("QXH_isGuest").value->GetBoolValue());

    // No SIP settings yet: telestration allowed, guest-only and external guests not.
    EXPECT_TRUE(Call("QXH_getCanTelestrate").value->GetBoolValue());
    EXPECT_FALSE(Call("QXH_isGuestOnly").value->GetBoolValue());
    auto settings = std::make_shared<SipUserSettings>();
    // Role 4 is the value that makes the guest-only getter true.
    settings->pluriSenceRole = 4;
    settings->telestration = false;
    GallwentTestControl::SetSipUserSettings(settings);
    EXPECT_TRUE(Call("QXH_isGuestOnly").value->GetBoolValue());
    EXPECT_FALSE(Call("QXH_getCanTelestrate").value->GetBoolValue());
    GallwentTestControl::Reset();
}

TEST_F(RendererBodies, MultiPartyInformationComesFromTheLastOutboundConnection) {
    LogCapture log;
    // Before an outbound connection has stored its information the page gets null.
    EXPECT_TRUE(Call("QXH_getSipPluriSenceInfo").value->IsNull());

    auto info = std::make_shared<PluriSenceSessionInfo>();
    info->role = 1;
    info->sessionId = "s";
    info->token = "t";
    info->key = "k";
    info->mediaTransport = 2;
    info->mediaMode = 3;
    // The shared pointer itself is stored, so the later change to info->token is seen by the next
    // call without another Update.
    LastOutboundConnection::Update([&](OutboundConnectionResult& r) { r.spPluriSenceInfo = info; });
    auto object = Call("QXH_getSipPluriSenceInfo", {Bool(true)}).value;
    ASSERT_TRUE(object && object->IsObject());
    EXPECT_EQ(object->GetValue("sessionId")->GetStringValue().ToString(), "s");
    EXPECT_EQ(object->GetValue("mediaMode")->GetIntValue(), 3);

    // A text instead of the flag is reported and read as true.
    EXPECT_TRUE(Call("QXH_getSipPluriSenceInfo", {Str("yes")}).value->IsObject());
    EXPECT_TRUE(log.Contains("getInfoForSessionArg.get() && getInfoForSessionArg->IsBool()"));

    // The comma splits the token into two fields, eight in all, so the page gets an object without
    // properties instead of shifted values.
    info->token = "a,b";
    EXPECT_FALSE(Call("QXH_getSipPluriSenceInfo").value->HasValue("role"));
    // The connection record outlives the test; the information is removed so that the null
    // expected at the start also holds on a repeated run.
    LastOutboundConnection::Update([](OutboundConnectionResult& r) { r.spPluriSenceInfo.reset(); });
}

// Proves that a reply goes to the call it belongs to and not merely to a caller of the same
// function. Both calls are held back, then answered in reverse order with different states, so
// swapped replies would show as swapped values.
TEST_F(RendererBodies, TwoWaitingCallersOfOneFunctionEachGetTheirOwnReply) {
    GallwentTestControl::Reset();
    // Arriving calls are now only recorded; RunBrowserSide is called by hand below.
    defer = true;
    auto frame = browser->GetMainFrame();
    // Two renderer threads call the same function at once.
    CefRefPtr<CefV8Value> first, second;
    // ExecuteInRendererProcess blocks until its reply comes, so each call needs a thread of its
    // own while this one keeps the UI work running.
    auto callOn = [&](CefRefPtr<CefV8Value>& out) {
        std::unique_ptr<QXH_Function> f(
            QXHFunctionFactory::createQXHFunction("QXH_isHost", CefV8ValueList{}));
        out = f->ExecuteInRendererProcess(frame);
    };
    std::thread a([&] { callOn(first); });
    // The first call must have arrived before the second thread starts; only then is arrived[0]
    // surely the call of thread a.
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return arrived.size() == 1; }, std::chrono::seconds(5)));
    std::thread b([&] { callOn(second); });
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return arrived.size() == 2; }, std::chrono::seconds(5)));
    // Answered in reverse order, from different states of the connection manager.
    GallwentTestControl::SetConnected(true, 1);
    RunBrowserSide(arrived[1]);
    GallwentTestControl::SetConnected(true, 2);
    RunBrowserSide(arrived[0]);
    // Both threads write their results through references, so they are joined before the values
    // are read.
    a.join();
    b.join();
    EXPECT_FALSE(first->GetBoolValue());
    EXPECT_TRUE(second->GetBoolValue());
    GallwentTestControl::Reset();
}

TEST_F(RendererBodies, AWaitingCallEndsWithItsInitialReplyAfterTheBound) {
    LogCapture log;
    defer = true;  // the browser side never answers
    // Shortened so that the test waits 100 ms at most for the reply; the log message names the
    // same number.
    QXH_Function::SetReplyTimeout(std::chrono::milliseconds(100));
    auto message = Call("QXH_resultCodeToUIMessage", {Int(1), Str("Robot")});
    EXPECT_EQ(message.value->GetStringValue().ToString(), "{}");
    EXPECT_TRUE(log.Contains("no reply to QXH_resultCodeToUIMessage within 100 ms"));
}

// The exception must not leave the renderer waiting. The caller gets an empty text, and
// RunBrowserSide catches the exception and records its message.
TEST_F(RendererBodies, ABrowserBodyThatThrowsStillAnswersTheWaitingCaller) {
    AddBrowserBody("QXH_getSessionInfo",
                   [](PageFunction&) { throw std::runtime_error("no session record"); });
    const auto started = std::chrono::steady_clock::now();
    auto result = Call("QXH_getSessionInfo");
    // Thirty seconds is half of the bound, which leaves room for a slow machine and still tells an
    // immediate answer from a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(30));  // not the 60 s bound
    EXPECT_EQ(result.value->GetStringValue().ToString(), "");
    ASSERT_EQ(browserFailures.size(), 1u);
    EXPECT_EQ(browserFailures[0], "no session record");
}

TEST_F(RendererBodies, TurnInformationTravelsInItsFixedBufferAndNeedsAllThreeTexts) {
    LogCapture log;
    GallwentTestControl::Reset();
    GallwentTestControl::SetTurnServerInfo({"turn.example.org", "user", "secret"});
    // The test sets only the UDP count; the TCP count of 5 checked below is what the function
    // gives when nothing was written for it.
    IniUtils::WriteValue(IniUtils::GetGenericIniPath(), "SIP", "TokBoxQxhTurnServerCountUdp", 3);
    auto turn = Call("QXH_getTurnInfo").value;
    ASSERT_TRUE(turn && turn->IsObject());
    EXPECT_EQ(turn->GetValue("domain")->GetStringValue().ToString(), "turn.example.org");
    EXPECT_EQ(turn->GetValue("password")->GetStringValue().ToString(), "secret");
    EXPECT_TRUE(turn->GetValue("useSingleTurnServer")->GetBoolValue());
    EXPECT_EQ(turn->GetValue("serverCountUdp")->GetIntValue(), 3);
    EXPECT_EQ(turn->GetValue("serverCountTcp")->GetIntValue(), 5);
    EXPECT_FALSE(turn->GetValue("forceRelay")->GetBoolValue());

    // A text too long for its slot is not cut: the slot stays empty and the page gets null.
    GallwentTestControl::SetTurnServerInfo({"turn.example.org", "user", std::string(1025, 'p')});
    EXPECT_TRUE(Call("QXH_getTurnInfo").value->IsNull());
    EXPECT_TRUE(log.Contains("str.length() <= MAX_STRING_LENGTH"));
    EXPECT_TRUE(log.Contains("turnInfo.IsValid()"));

    // Without a SIP object the caller is answered at once (no wait for the bound).
    GallwentTestControl::SetSipSideAvailable(false);
    EXPECT_TRUE(Call("QXH_getTurnInfo").value->IsNull());
    EXPECT_TRUE(log.Contains("spSipGallwent.get()"));
    EXPECT_FALSE(log.Contains("no reply to QXH_getTurnInfo"));
    // Also makes the SIP side available again for the tests that follow.
    GallwentTestControl::Reset();
}

TEST_F(RendererBodies, PreferredProxyAndPreCallResultsReachTheirKeepers) {
    // Counts notifications. It lives on the stack while the subject is static, so it must be
    // detached before the test ends, or the subject would keep a dangling pointer.
    struct Counter : Observer {
        void Update(Subject*) override { ++updates; }
        int updates = 0;
    } counter;
    // Set before attaching, so that this change is not counted.
    CefProxyUtils::s_preferredCefProxyIndex.Set(0);
    CefProxyUtils::s_preferredCefProxyIndex.Attach(&counter);
    Call("QXH_setPreferredCefProxyIndex", {Int(2)});
    Call("QXH_setPreferredCefProxyIndex", {Int(2)});  // unchanged: no news for the observers
    EXPECT_EQ(CefProxyUtils::s_preferredCefProxyIndex.Get(), 2u);
    EXPECT_EQ(counter.updates, 1);
    LogCapture log;
    Call("QXH_setPreferredCefProxyIndex", {Str("1")});  // refused in the renderer
    EXPECT_TRUE(log.Contains("paramsValid"));
    // An integer passes the renderer's type test, so the negative value travels and is turned down
    // by the browser body. The caller is still answered, as the log check shows.
    Call("QXH_setPreferredCefProxyIndex", {Int(-1)});  // refused in the browser
    EXPECT_EQ(CefProxyUtils::s_preferredCefProxyIndex.Get(), 2u);
    EXPECT_FALSE(log.Contains("no reply to"));
    CefProxyUtils::s_preferredCefProxyIndex.Detach(&counter);
    CefProxyUtils::s_preferredCefProxyIndex.Set(0);

    // Five integers are stored together; the first and the last are compared, which would reveal a
    // shifted order.
    Call("QXH_setPreCallTestResults", {Int(7), Int(1), Int(2), Int(3), Int(4)});
    int values[5] = {};
    ASSERT_TRUE(PreCallTestResult::Inst().GetTestResult(values));
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[4], 4);
}

TEST_F(RendererBodies, NameOnlySubclassesRunTheirBasesBodyUnderTheirOwnName) {
    // Static, so that lambdas without captures can use it, and cleared because it keeps its
    // content when the test is repeated in one process.
    static std::vector<std::string> seen;
    seen.clear();
    // Only the two base names get a body here; the calls to QXH_strokeShowImagesNext and
    // QXH_onVideoInputSecondary must find these through their base.
    AddBrowserBody("QXH_strokeShowImages",
                   [](PageFunction& call) { seen.push_back(call.GetName()); });
    AddBrowserBody("QXH_onVideoInput", [](PageFunction& call) {
        seen.push_back(call.GetName() + ":" + std::to_string(call.Items()->GetInt(0)));
    });
    EXPECT_TRUE(Call("QXH_strokeShowImagesNext").value->IsUndefined());
    Call("QXH_strokeShowImages");
    Call("QXH_onVideoInputSecondary", {Int(2)});
    // The order is that of the calls, and each entry has the name the page used, so a body can
    // tell which variant was called.
    EXPECT_EQ(seen, (std::vector<std::string>{"QXH_strokeShowImagesNext", "QXH_strokeShowImages",
                                              "QXH_onVideoInputSecondary:2"}));
}

TEST_F(RendererBodies, LocalFunctionsAnswerInTheRendererAndSendNothing) {
    // Zoom is the DPI as a percentage of 96: 120 * 100 / 96 = 125 and 144 * 100 / 96 = 150.
    for (auto [dpi, zoom] : {std::pair{96, 100}, {120, 125}, {144, 150}}) {
        win32::SetScreenDpi(dpi, dpi);
        EXPECT_EQ(Call("QXH_getMonitorDPIZoom").value->GetIntValue(), zoom) << dpi;
    }
    // The screen DPI is process-wide, so the usual 96 is put back.
    win32::SetScreenDpi(96, 96);

    // Written to the file that the page selects with index 4 in the calls below.
    IniUtils::WriteValue(IniUtils::IniFile::GetIniPath(QXHIni::QXHINI_SIP), "Net", "Port",
                         std::string("5061"));
    EXPECT_EQ(Call("QXH_readIniValue", {Int(4), Str("Net"), Str("Port"), Str("d")})
                  .value->GetStringValue()
                  .ToString(),
              "5061");
    EXPECT_EQ(Call("QXH_readIniValue", {Int(4), Str("Net"), Str("Missing"), Str("dflt")})
                  .value->GetStringValue()
                  .ToString(),
              "dflt");
    // An unknown file index and a missing argument both give undefined, not the default text; the
    // default is for a missing key only.
    EXPECT_TRUE(Call("QXH_readIniValue", {Int(11), Str("Net"), Str("Port"), Str("d")})
                    .value->IsUndefined());
    EXPECT_TRUE(Call("QXH_readIniValue", {Int(4), Str("Net"), Str("Port")}).value->IsUndefined());

    EXPECT_EQ(Call("QXH_getEndpointFilter").value->GetStringValue().ToString(), "");
    // The filter is kept in the ini file as well as returned, so the file is read directly below
    // to show that it was stored.
    Call("QXH_setEndpointFilter", {Str("online;robots")});
    EXPECT_EQ(Call("QXH_getEndpointFilter").value->GetStringValue().ToString(), "online;robots");
    std::string stored;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "EndpointFilter", &stored,
                        std::string(), 1024);
    EXPECT_EQ(stored, "online;robots");

    auto build = Call("QXH_getBuildInformation").value->GetStringValue().ToString();
    EXPECT_NE(build.find("\"version\":\"9.0.0\""), std::string::npos) << build;
    EXPECT_TRUE(Call("QXH_IsResultCodeSuccessForQuellin", {Int(1)}).value->GetBoolValue());
    // A second argument is one too many: the answer is false although the code 1 alone counts as
    // success.
    EXPECT_FALSE(Call("QXH_IsResultCodeSuccessForQuellin", {Int(1), Int(2)}).value->GetBoolValue());
    EXPECT_FALSE(Call("QXH_shouldShowRobotDebugPage").value->GetBoolValue());
    EXPECT_EQ(
        Call("QXH_getRobotTypeFromHwSubtype", {Int(20550)}).value->GetStringValue().ToString(),
        "Morvessa Vuradi Pellor");
    EXPECT_TRUE(Call("QXH_getZendeskUrl").value->IsUndefined());
    EXPECT_TRUE(Call("QXH_logJavaScriptError", {Str("oops")}).value->IsUndefined());

    // The message reads arrived.front(), which is evaluated only when the check fails, that is,
    // when there is an element.
    EXPECT_TRUE(arrived.empty()) << arrived.front().name;
}

TEST_F(RendererBodies, ServiceHostsAndProxiesComeFromTheirConfiguration) {
    // Without configuration the page gets an empty array, so it can loop over the result without a
    // null test.
    EXPECT_EQ(Call("QXH_getCefProxyUrls").value->GetArrayLength(), 0);
    const auto generic = IniUtils::GetGenericIniPath();
    // The ini keys count from 1 and the page's array from 0, so index 1 below is ProxyServer2. The
    // scheme is added to the stored host name.
    IniUtils::WriteValue(generic, "CefProxy", "NumProxyServers", 2);
    IniUtils::WriteValue(generic, "CefProxy", "ProxyServer1", std::string("p1.example.org"));
    IniUtils::WriteValue(generic, "CefProxy", "ProxyServer2", std::string("p2.example.org"));
    auto proxies = Call("QXH_getCefProxyUrls").value;
    ASSERT_EQ(proxies->GetArrayLength(), 2);
    EXPECT_EQ(proxies->GetValue(1)->GetStringValue().ToString(), "https://p2.example.org");

    const std::filesystem::path config = NetworkEnvironment::ConfigFilePath();
    std::filesystem::create_directories(config.parent_path());
    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // before the next call reads it.
    std::ofstream(config) << R"({"services": [
        {"service": 13, "platform": 1, "host": "", "apiKey": "segment-key"},
        {"service": 14, "platform": 1, "host": "rtc-proxy.example.org"},
        {"service": 15, "platform": 0, "host": "saas.example.org"},
        {"service": 16, "platform": 0, "host": "chat.example.org"}]})";
    EXPECT_EQ(Call("QXH_getSegmentKey").value->GetStringValue().ToString(), "segment-key");
    EXPECT_EQ(Call("QXH_getWebRtcProxyHost").value->GetStringValue().ToString(),
              "rtc-proxy.example.org");
    EXPECT_EQ(Call("QXH_getSaasHost").value->GetStringValue().ToString(), "saas.example.org");
    EXPECT_TRUE(Call("QXH_getZendeskUrl").value->IsUndefined());  // host but no key
    // The host comes from the platform 0 row and the key from the platform 1 row; both are needed,
    // and the URL is joined as host, "/?" and key.
    std::ofstream(config) << R"({"services": [
        {"service": 16, "platform": 0, "host": "chat.example.org"},
        {"service": 16, "platform": 1, "host": "", "apiKey": "k=1"}]})";
    // The file was rewritten within moments; a time five seconds ahead makes it differ from the
    // one already read, so a reader that compares file times loads it again.
    std::filesystem::last_write_time(
        config, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(Call("QXH_getZendeskUrl").value->GetStringValue().ToString(),
              "https://chat.example.org/?k=1");
    // Left in place, the file would give later tests a Zendesk URL where they expect undefined.
    std::filesystem::remove(config);
    EXPECT_TRUE(arrived.empty());
}

// The limit is more than 200 MB above the reference, with a megabyte taken as 1,000,000 bytes.
// With a reference of 150, 350 MB is exactly 200 above and passes, while 351 MB is 201 above and
// is too high.
TEST_F(RendererBodies, MemoryWatchComparesTheWorkingSetWithTheReference) {
    AddBrowserBody("QXH_isRendererMemoryUsageTooHigh",
                   [](PageFunction& call) { call.Reply("150"); });
    LogCapture log;
    win32::SetWorkingSetForTesting(350'000'000);
    EXPECT_FALSE(Call("QXH_isRendererMemoryUsageTooHigh").value->GetBoolValue());
    win32::SetWorkingSetForTesting(351'000'000);
    EXPECT_TRUE(Call("QXH_isRendererMemoryUsageTooHigh").value->GetBoolValue());
    EXPECT_TRUE(log.Contains("Renderer memory usage: Base=150MB, Current=351MB"));
    EXPECT_TRUE(log.Contains(
        "Renderer memory usage is too high (usage is higher than base usage by > 200MB)."));

    Call("QXH_measureBaseRendererMemoryUsage");
    // The measured size is sent in whole megabytes: 351,000,000 bytes become 351.
    EXPECT_EQ(SentItems("QXH_measureBaseRendererMemoryUsage")->GetInt(0), 351);
    // An empty value ends the override, so the real counter is read again.
    win32::SetWorkingSetForTesting(std::nullopt);

    // Without a reference (no browser body yet) nothing is too high.
    ClearBrowserBodies();
    // Far above the limit for the reference used before, so a false answer here can only mean that
    // no reference was available.
    win32::SetWorkingSetForTesting(900'000'000);
    EXPECT_FALSE(Call("QXH_isRendererMemoryUsageTooHigh").value->GetBoolValue());
    win32::SetWorkingSetForTesting(std::nullopt);

    // The real counter reads this process's resident set.
    PROCESS_MEMORY_COUNTERS counters;
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)));
    EXPECT_GT(counters.WorkingSetSize, 1'000'000u);
}

// Creates one window for each reason to list or leave out, then looks for their titles in the
// page's array.
TEST_F(RendererBodies, WindowListHoldsTheShareableWindowsOnly) {
    static const WNDCLASSA appClass = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.lpszClassName = "ShareTestApp";
        return c;
    }();
    RegisterClassA(&appClass);
    // Creates and shows a window, since a window that is not visible would be left out whatever
    // else it is.
    auto make = [](const char* cls, const char* title, DWORD exStyle, HWND owner) {
        HWND hwnd = CreateWindowExA(exStyle, cls, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, owner,
                                    nullptr, nullptr, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        return hwnd;
    };
    HWND app = make("ShareTestApp", "Chart viewer", 0, nullptr);
    // An owned window is left out, unless WS_EX_APPWINDOW marks it as an application window, as
    // the next one is.
    HWND tool = make("ShareTestApp", "Owned tool", 0, app);
    HWND listedTool = make("ShareTestApp", "Owned app window", WS_EX_APPWINDOW, app);
    // Visible and without an owner, so only its window class can keep it off the list.
    HWND button = make("Button", "A button", 0, nullptr);
    // Created without make, so it is not shown.
    HWND hidden = CreateWindowExA(0, "ShareTestApp", "Hidden", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);

    auto list = Call("QXH_getWindowsOSWindowList").value;
    ASSERT_TRUE(list && list->IsArray());
    std::vector<std::string> names;
    // Below any handle, so the first entry passes; the strict comparison also rules out the same
    // window appearing twice.
    double lastId = -1;
    for (int i = 0; i < list->GetArrayLength(); ++i) {
        auto entry = list->GetValue(i);
        names.push_back(entry->GetValue("name")->GetStringValue().ToString());
        EXPECT_GT(entry->GetValue("id")->GetDoubleValue(), lastId);  // ascending handles
        lastId = entry->GetValue("id")->GetDoubleValue();
    }
    // The titles are searched for and the array is not compared as a whole, so other windows in
    // the list do not disturb the test.
    EXPECT_NE(std::find(names.begin(), names.end(), "Chart viewer"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Owned app window"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Owned tool"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "A button"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Hidden"), names.end());
    // Owned windows go before their owner, because destroying the owner first would destroy them
    // too and leave their handles invalid.
    for (HWND hwnd : {hidden, button, listedTool, tool, app}) DestroyWindow(hwnd);
}

}  // namespace
