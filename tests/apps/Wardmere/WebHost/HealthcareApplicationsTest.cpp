// The healthcare applications against the built-in engine: registration with the page, popups,
// framing refusals, the 401 event, load errors, the imaging rewrite and the legacy single
// sign-on (with a loopback HTTPS sign-on server).

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <json/json.h>

#include "Anvelle/Encryptor.h"
#include "Anvelle/LogCapture.h"
#include "Anvelle/QXHBase64.h"
#include "Cindral/HttpUtils.h"
#include "Gallwent/GallwentTestControl.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/BrowserLoadPolicy.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "cef/CefCookie.h"
#include "cef/CefRequest.h"
#include "cef/ObservedRequests.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/EmptyPage.h"
#include "tests/support/LoopbackSsoServer.h"
#include "tests/support/NullCallbacks.h"
#include "tests/support/PageCallPage.h"
#include "win32/Process.h"

namespace {

using cef_engine::TestSurface;
namespace fs = std::filesystem;

VuradicareApplication App(std::string name, std::string url) {
    VuradicareApplication app;
    app.name = std::move(name);
    app.url = std::move(url);
    return app;
}

// Shell opens of the desktop (the popups' default browser), recorded.
class ShellRecorder {
public:
    ShellRecorder() {
        // The handler runs on the threads that open the addresses, not on the test's, so the list
        // is touched under the mutex and the waiter is woken after each entry.
        win32::SetShellHandler([this](const win32::ShellRequest& request) -> DWORD {
            std::lock_guard lock(m_mutex);
            m_files.push_back(request.file);
            m_changed.notify_all();
            return 1;
        });
    }
    // The handler holds this object's address, so it has to be taken out before the members go; a
    // later open would write into a destroyed list.
    ~ShellRecorder() { win32::SetShellHandler(nullptr); }
    // Waits (on the recording) until count opens arrived; the opens so far.
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock lock(m_mutex);
        // A timeout is not reported here: after ten seconds the shorter list goes back and the
        // caller's comparison fails. Opens beyond count are returned too.
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_files.size() >= count; });
        return m_files;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_files;
};

// Two browsers take part. The one from PageCallPage shows the front-end page, where the recorder
// collects the events raised by the application manager. The second, made on demand, carries the
// station's handler, whose callbacks the tests call with requests and responses of their own.
class HealthcareApplicationsTest : public ::testing::Test, protected PageCallPage {
protected:
    void SetUp() override {
        configFile = testing_support::TestProductRoot() / "config" / "NetworkEnvironment.json";
        fs::create_directories(configFile.parent_path());
        if (fs::exists(configFile)) {
            std::ifstream in(configFile);
            savedConfig.assign(std::istreambuf_iterator<char>(in), {});
        }
        WriteConfig("{}");
        // An ASSERT inside StartPage leaves only StartPage; the macro makes SetUp stop too, so
        // that nothing below works on a page that did not start.
        ASSERT_NO_FATAL_FAILURE(StartPage(
            "healthcare_tests", [](CefRefPtr<CefV8Value>) {},
            [](const std::string&, const std::vector<std::string>&) {}));
        for (const char* domain : {"app1.example", "app2.example"})
            ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", domain, new EmptyPageFactory()));
        GallwentTestControl::Reset();
        g_stationConfig.LaunchCaredeckInSepBrowser(false);
        // The recorder has to listen before a test registers applications, or the events of the
        // registration would be missing from its list.
        page = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
        ASSERT_TRUE(page->Listening());
    }
    void TearDown() override {
        // This manager belongs to theApp and outlives the test. Applications or a current index
        // left in it would break tests that start with nothing registered or nothing on show.
        if (auto manager = theApp.GetVuradicareAppManager()) {
            manager->ClearApplications();
            manager->SetCurrentIndex(-1);
        }
        page.reset();
        if (appBrowser) TestSurface::CloseBrowser(appBrowser, true);
        appBrowser = nullptr;
        appHandler = nullptr;
        StopPage();
        std::ofstream(configFile) << savedConfig;
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is in the file before the caller's next line runs.
    void WriteConfig(const std::string& json) { std::ofstream(configFile) << json; }
    void Provision(std::vector<VuradicareApplication> apps) {
        auto settings = std::make_shared<SipUserSettings>();
        settings->vuradicareApplications = std::move(apps);
        GallwentTestControl::SetSipUserSettings(settings);
    }
    // Waits for count events, then returns everything recorded, so a surplus event fails a
    // comparison as a missing one does. An event with a value becomes its path, a space and the
    // JSON; one without, such as reloadAll, is the path alone. A failed wait does not end the
    // test, so check the size before indexing.
    std::vector<std::string> Events(size_t count) {
        EXPECT_TRUE(page->WaitFor(count));
        TestSurface::Flush();
        std::vector<std::string> out;
        for (const PageEvent& e : page->Events())
            out.push_back(e.path + (e.hasValue ? " " + e.json : ""));
        return out;
    }
    // A second browser with the station's handler, on the front-end page, with one application
    // frame.
    CefRefPtr<CefFrame> StationBrowserWithFrame(const std::string& frameUrl) {
        // The handler is kept in a member beside the browser so that tests can call its callbacks
        // themselves. The result can be null, so assert on it or on appBrowser before use.
        appHandler = new VixaCefSimpleHandler(VixaCefSimpleHandler::kMainBrowser, theApp, nullptr);
        appBrowser = TestSurface::CreateBrowser(appHandler, "https://vixa/index.html");
        return appBrowser ? TestSurface::AddSubFrame(appBrowser, "app", frameUrl) : nullptr;
    }
    // Reads the scripts of the first browser's page, not of appBrowser: the handler sits in the
    // second browser, but its call has to arrive in the front-end page.
    std::vector<std::string> PrimaryScripts() {
        std::vector<std::string> codes;
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    }
    static CefRefPtr<CefRequest> Request(const std::string& url) {
        CefRefPtr<CefRequest> request = CefRequest::Create();
        request->SetURL(url);
        return request;
    }
    static CefRefPtr<CefResponse> Response(int status, const char* header, const char* value) {
        CefRefPtr<CefResponse> response = CefResponse::Create();
        response->SetStatus(status);
        if (header) response->SetHeaderByName(header, value, true);
        return response;
    }

    fs::path configFile;
    std::string savedConfig;
    std::unique_ptr<PageEventRecorder> page;
    CefRefPtr<VixaCefSimpleHandler> appHandler;
    CefRefPtr<CefBrowser> appBrowser;
    // Plays the signed-in user: a manager whose provider returns its address registers
    // applications, one whose provider returns null does not.
    FMS2UserAuthentication auth{&testing_support::IgnoreCredentials};
};

// Five entries are provisioned. The second A at u2 repeats name and URL and is dropped, which
// leaves four; the unnamed one stays in the list but is not announced. That makes four events: the
// launch flag and three registrations.
TEST_F(HealthcareApplicationsTest, RegistersTheLaunchFlagThenEachNamedApplicationByName) {
    Provision({App("B", "https://u1.example"), App("A", "https://u2.example"),
               App("A", "https://u2.example"), App("", "https://u3.example"),
               App("A", "https://u4.example")});
    VixaVuradicareApplicationMgr manager([this] { return &auth; });
    ASSERT_TRUE(manager.RegisterApplications());
    // Duplicates of name and URL go; equal names with other URLs stay; sorted by name.
    const auto apps = manager.GetApplications();
    ASSERT_EQ(apps.size(), 4u);
    EXPECT_EQ(apps[0].name, "");
    // u2 stands before u4 both by URL and by order of provisioning, so this does not tell which of
    // the two decides among equal names.
    EXPECT_EQ(apps[1].url, "https://u2.example");
    EXPECT_EQ(apps[3].name, "B");
    const auto events = Events(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0],
              "/healthcareApplication/setLaunchVuradicareApplicationInDefaultBrowser false");
    // The first registration is compared in full, which fixes the field names, their order and
    // that unset fields are sent too; the other two are checked just for what sets them apart.
    EXPECT_EQ(
        events[1],
        "/healthcareApplication/registerApplication "
        R"({"accessToken":"","accessTokenRequestBody":"","accessTokenRequestUrl":"",)"
        R"("clientId":"","domainName":"","isDefault":false,"legacyCaredeck":false,)"
        R"("loadInDefaultBrowser":false,"name":"A","preload":false,"url":"https://u2.example"})");
    EXPECT_NE(events[2].find("\"url\":\"https://u4.example\""), std::string::npos);
    EXPECT_NE(events[3].find("\"name\":\"B\""), std::string::npos);

    // Starts at a value that is neither an index nor the -1 of a miss, so a call that leaves it
    // alone would show.
    int index = -2;
    // Case does not matter in scheme and host, nor does the path or query after them. The sorted
    // list is unnamed, A at u2, A at u4, B, so u4 has index 2.
    EXPECT_TRUE(manager.FindApplicationIndexByUrl("HTTPS://U4.Example/path?x", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(manager.FindApplicationIndexByUrl("https://other.example/", index));
    EXPECT_EQ(index, -1);
}

TEST_F(HealthcareApplicationsTest, WithoutAuthenticationOnlyTheLaunchFlagIsRaised) {
    Provision({App("A", "https://u1.example")});
    // With no user the call still succeeds and raises the launch flag, but the list stays empty.
    // ReloadAll raises its event even then, which makes the two events awaited.
    VixaVuradicareApplicationMgr manager([] { return nullptr; });
    ASSERT_TRUE(manager.RegisterApplications());
    EXPECT_TRUE(manager.GetApplications().empty());
    manager.ReloadAll();
    EXPECT_EQ(Events(2),
              (std::vector<std::string>{
                  "/healthcareApplication/setLaunchVuradicareApplicationInDefaultBrowser false",
                  "/healthcareApplication/reloadAll"}));
}

// The automatic sign-in after a restart needs the browser's cookies; it is due only after a
// restart (the login cache's tests show when), where the manager finds no signed-in user
// either: both keep the cookies.
TEST_F(HealthcareApplicationsTest, SignOutDeletesTheCookiesOfASignedInUser) {
    CefRefPtr<CefCookieManager> cookies = CefCookieManager::GetGlobalManager(nullptr);
    ASSERT_TRUE(cookies);
    // Returning true from Visit goes on to the next cookie. The total is read straight after the
    // call, which relies on the engine finishing its visits before VisitAllCookies returns.
    const auto count = [&] {
        struct Counter : CefCookieVisitor {
            int seen = 0;
            bool Visit(const CefCookie&, int, int, bool&) override {
                ++seen;
                return true;
            }
            IMPLEMENT_REFCOUNTING(Counter);
        };
        CefRefPtr<Counter> counter = new Counter();
        cookies->VisitAllCookies(counter);
        return counter->seen;
    };
    CefCookie cookie;
    cookie.name = "session";
    cookie.value = "1";
    ASSERT_TRUE(cookies->SetCookie("https://app1.example/", cookie, nullptr));
    // Setting or deleting cookies may still be under way when the call returns, so each count in
    // this test comes after a flush.
    TestSurface::Flush();
    ASSERT_EQ(count(), 1);

    Provision({App("A", "https://app1.example")});
    FMS2UserAuthentication* user = nullptr;
    // The provider reads a local variable by reference, so the test can sign the user in and out
    // under one and the same manager.
    VixaVuradicareApplicationMgr manager([&] { return user; });
    user = &auth;
    manager.RegisterApplications();
    manager.SetCurrentIndex(0);
    user = nullptr;
    EXPECT_TRUE(manager.ClearApplications());
    TestSurface::Flush();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(manager.GetCurrentIndex(), -1);
    EXPECT_TRUE(manager.GetApplications().empty());

    user = &auth;
    // The condition for the last step: with a user signed in and no automatic sign-in due, the
    // cookies go. The list is already empty by now, so the deletion does not depend on registered
    // applications.
    ASSERT_FALSE(auth.IsAutomaticLoginOnRestartDue());
    EXPECT_TRUE(manager.ClearApplications());
    TestSurface::Flush();
    EXPECT_EQ(count(), 0);
}

// Works on theApp's manager rather than a local one, since the handler was given theApp and
// reaches its manager that way.
TEST_F(HealthcareApplicationsTest, APopupToAnotherApplicationOpensThereAndIsCancelled) {
    Provision({App("A", "https://app1.example/"), App("B", "https://app2.example/")});
    auto manager = theApp.GetVuradicareAppManager();
    ASSERT_TRUE(manager);
    // Nothing registered: nothing recorded, the popup is allowed.
    StationBrowserWithFrame("https://app1.example/frame");
    ASSERT_TRUE(appBrowser);
    EXPECT_FALSE(appHandler->OpenUrlInVuradicareApplication("https://app2.example/x"));
    EXPECT_TRUE(appHandler->GetFrameLoads().OpenedElsewhere().empty());

    ASSERT_TRUE(manager->RegisterApplications());
    manager->SetCurrentIndex(0);
    page.reset();
    // A fresh recorder starts empty, so the popup's event is compared without those of the
    // registration.
    page = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
    // False means that no popup came up. The host is matched without regard to case, yet the page
    // gets the URL as written, with APP2 in capitals. B has index 1 while A, index 0, is on show.
    EXPECT_FALSE(TestSurface::OpenPopup(appBrowser, "https://APP2.example/report?id=5"));
    EXPECT_EQ(Events(1), (std::vector<std::string>{
                             "/healthcareApplication/openApplicationNewUrl "
                             R"({"index":1,"url":"https://APP2.example/report?id=5"})"}));
    // No application on show: the popup is allowed, its URL still remembered.
    manager->SetCurrentIndex(-1);
    EXPECT_FALSE(appHandler->OpenUrlInVuradicareApplication("https://app2.example/y"));
    // Both URLs are kept in the order of opening: the one handed to the page and the one whose
    // popup was allowed.
    EXPECT_EQ(
        appHandler->GetFrameLoads().OpenedElsewhere(),
        (std::vector<std::string>{"https://APP2.example/report?id=5", "https://app2.example/y"}));
    // Sign-out clears the applications and what was handed to them.
    EXPECT_TRUE(manager->ClearApplications());
    EXPECT_TRUE(appHandler->GetFrameLoads().OpenedElsewhere().empty());
}

TEST_F(HealthcareApplicationsTest, OnlyWebAddressesWhoseHostCarriesTheLabelLeaveTheStation) {
    ShellRecorder shell;
    VixaVuradicareApplicationMgr manager([this] { return &auth; });
    struct Case {
        const char* url;
        bool taken;
    };
    // The label counts only in the host of an http or https URL. The third case has it in the
    // query, the fourth in a file path and the fifth behind a script scheme, so none of these is
    // taken.
    const Case cases[] = {
        {"https://imageviewer.example.org/study/1", true},
        {"http://imageviewer.example.org/", true},
        {"https://other.example/?next=https://imageviewer.example.org/", false},
        {"file:///home/imageviewer.example.org/x.html", false},
        {"javascript:imageviewer.example.org", false},
        // A legacy application that is not registered is not taken here.
        {"https://caredeckone.example.org/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(manager.HandlePopupUrl(c.url), c.taken) << c.url;
    std::vector<std::string> opened = shell.WaitFor(2);  // each on its own thread: any order
    // Sorted, the http address comes first, because ':' sorts before the 's' of https.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"http://imageviewer.example.org/",
                                                "https://imageviewer.example.org/study/1"}));
}

TEST_F(HealthcareApplicationsTest, AFramingRefusalOfAUrlOpenedElsewhereAsksThePageToCheck) {
    Provision({App("A", "https://app1.example/")});
    auto manager = theApp.GetVuradicareAppManager();
    ASSERT_TRUE(manager->RegisterApplications());
    CefRefPtr<CefFrame> frame = StationBrowserWithFrame("https://app1.example/frame");
    ASSERT_TRUE(frame);
    TestSurface::ClearScripts(browser->GetMainFrame());
    // The quote has to be escaped when the URL is placed in the script text; left bare, it would
    // end the string early and break the call.
    const std::string refused = "https://app1.example/a\"b";
    const std::string allowed = "https://app1.example/allowed";
    const std::string plain = "https://app1.example/plain";
    // No application is on show, so these calls merely record the URLs and raise no event.
    for (const std::string& url : {refused, allowed, plain})
        appHandler->OpenUrlInVuradicareApplication(url);

    // Of the three responses only this one is a refusal, and it is found although the header name
    // is in lower case. ALLOWALL permits framing, and the frame-ancestors rule arrives for the
    // main frame, which is not embedded in anything.
    appHandler->OnResourceResponse(appBrowser, frame, Request(refused),
                                   Response(200, "x-frame-options", "sameorigin"));
    appHandler->OnResourceResponse(appBrowser, frame, Request(allowed),
                                   Response(200, "X-Frame-Options", "ALLOWALL"));
    appHandler->OnResourceResponse(
        appBrowser, appBrowser->GetMainFrame(), Request(plain),
        Response(200, "content-security-policy", "frame-ancestors 'none'"));
    EXPECT_EQ(appHandler->GetFrameLoads().RefusedFrames(), std::set<std::string>{refused});
    // The page is asked on completion, not when the headers arrive. The refused URL leads to one
    // script call, and completed URLs leave both records whether they were refused or not.
    for (const std::string& url : {refused, allowed, plain})
        appHandler->OnResourceLoadComplete(appBrowser, frame, Request(url),
                                           Response(200, nullptr, nullptr), UR_SUCCESS, 0);
    TestSurface::Flush();
    EXPECT_EQ(PrimaryScripts(),
              std::vector<std::string>{R"(onVerifyFrameLoaded("https://app1.example/a\"b");)"});
    EXPECT_TRUE(appHandler->GetFrameLoads().OpenedElsewhere().empty());
    EXPECT_TRUE(appHandler->GetFrameLoads().RefusedFrames().empty());
}

TEST_F(HealthcareApplicationsTest, A401AfterCredentialsWereAskedShowsTheLoadFailure) {
    Provision({App("A", "https://app1.example/"), App("B", "https://app2.example/")});
    auto manager = theApp.GetVuradicareAppManager();
    ASSERT_TRUE(manager->RegisterApplications());
    CefRefPtr<CefFrame> frame = StationBrowserWithFrame("https://app1.example/frame");
    ASSERT_TRUE(frame);
    // Cancels at once, so no dialog waits for input. The application still counts as having asked,
    // as the check on index 1 shows.
    VixaCefSimpleHandler::SetCredentialsPromptForTests(
        [](const std::string&, CefRefPtr<CefAuthCallback> callback) { callback->Cancel(); });
    TestSurface::RequestCredentials(appBrowser, "https://app2.example/", false, "app2.example", 443,
                                    "realm", "basic");
    // The replacement prompt is static and would otherwise stay in force for later tests.
    VixaCefSimpleHandler::SetCredentialsPromptForTests(nullptr);
    EXPECT_TRUE(manager->WasAuthRequested(1));
    EXPECT_FALSE(manager->WasAuthRequested(0));
    page.reset();
    page = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
    // Application A never asked: its 401 raises nothing.
    appHandler->OnResourceLoadComplete(appBrowser, frame, Request("https://app1.example/x"),
                                       Response(401, nullptr, nullptr), UR_SUCCESS, 0);
    // B did ask, so its 401 is shown. It comes after A's, so an event raised for A would stand
    // first in the result and fail the comparison.
    appHandler->OnResourceLoadComplete(appBrowser, frame, Request("https://app2.example/x"),
                                       Response(401, nullptr, nullptr), UR_SUCCESS, 0);
    EXPECT_EQ(Events(1),
              (std::vector<std::string>{"/healthcareApplication/show-load-failure "
                                        R"({"index":1,"url":"https://app2.example/x"})"}));
}

TEST_F(HealthcareApplicationsTest, LoadErrorsLogNoQueryAndAnApplicationFailureIsShown) {
    Provision({App("A", "https://app1.example/")});
    ASSERT_TRUE(theApp.GetVuradicareAppManager()->RegisterApplications());
    ASSERT_TRUE(StationBrowserWithFrame("https://app1.example/frame"));
    // Waits for the launch flag and A's registration, so that both land in the old recorder and
    // not in the one made on the next line.
    ASSERT_TRUE(page->WaitFor(2));  // the registration's events
    page = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
    LogCapture log;
    // An aborted load is passed over: it gives no log line, and no event either, since the
    // comparison at the end finds just the second load's.
    appHandler->OnLoadError(appBrowser, nullptr, ERR_ABORTED, "aborted",
                            "https://app1.example/?token=secret");
    EXPECT_FALSE(log.Contains("OnLoadError"));
    // The log line carries the URL cut before its query, which can hold a token; the event to the
    // page carries it in full.
    appHandler->OnLoadError(appBrowser, nullptr, ERR_CONNECTION_REFUSED, "refused",
                            "https://app1.example/login?token=secret");
    EXPECT_TRUE(
        log.Contains("OnLoadError, URL:https://app1.example/login, code: -102, text: refused"));
    EXPECT_FALSE(log.Contains("secret"));
    EXPECT_EQ(Events(1), (std::vector<std::string>{
                             "/healthcareApplication/show-load-failure "
                             R"({"index":0,"url":"https://app1.example/login?token=secret"})"}));
}

TEST_F(HealthcareApplicationsTest, ImagingRequestsOfApplicationFramesGoToTheEnvironmentsHost) {
    // The name selects entries of both maps without regard to case: PRODuction finds production.
    // Requests to its imaging host img.example.org go to its web host with a prefix,
    // imaging.web.example.net.
    WriteConfig(R"({"name": "PRODuction", "imagingHosts": {"production": "img.example.org"},
                    "ambryWebHosts": {"production": "web.example.net"}})");
    Provision({App("Viewer", "https://img.example.org/"), App("Chart", "https://chart.example/")});
    auto manager = theApp.GetVuradicareAppManager();
    ASSERT_TRUE(manager->RegisterApplications());
    // Only the imaging host's background requests are the engine's to hold for the client.
    EXPECT_EQ(CefGetObservedRequestHosts(),
              (std::set<std::string>{"chart.example", "img.example.org"}));
    EXPECT_EQ(CefGetRedirectedRequestHosts(), std::set<std::string>{"img.example.org"});
    using BrowserLoadPolicy::GetImagingRedirectUrl;
    using BrowserLoadPolicy::IsImagingHostRequest;
    // One URL under three combinations of the two flags: of these only true with false counts as
    // an imaging request.
    EXPECT_TRUE(IsImagingHostRequest(true, false, "https://img.example.org/a.png", manager.get()));
    EXPECT_FALSE(IsImagingHostRequest(true, true, "https://img.example.org/a.png", manager.get()));
    EXPECT_FALSE(
        IsImagingHostRequest(false, false, "https://img.example.org/a.png", manager.get()));
    // Only the host changes. Scheme, path and query are carried over, so http stays http in the
    // second check.
    EXPECT_EQ(GetImagingRedirectUrl("https://img.example.org/s/a.png?x=1"),
              "https://imaging.web.example.net/s/a.png?x=1");
    EXPECT_EQ(GetImagingRedirectUrl("http://img.example.org/s/a.png"),
              "http://imaging.web.example.net/s/a.png");

    // app1.example is not registered in this test: the rewrite below goes by the host of the
    // request, not by the frame's own address.
    CefRefPtr<CefFrame> frame = StationBrowserWithFrame("https://app1.example/frame");
    ASSERT_TRUE(frame);
    CefRefPtr<CefRequest> request = Request("https://img.example.org/s/a.png");
    appHandler->OnBeforeResourceLoad(appBrowser, frame, request, nullptr);
    EXPECT_EQ(request->GetURL().ToString(), "https://imaging.web.example.net/s/a.png");
    // The first request was rewritten in place, so the main frame needs a new one; its own loads
    // keep their URL.
    CefRefPtr<CefRequest> mainRequest = Request("https://img.example.org/s/a.png");
    appHandler->OnBeforeResourceLoad(appBrowser, appBrowser->GetMainFrame(), mainRequest, nullptr);
    EXPECT_EQ(mainRequest->GetURL().ToString(), "https://img.example.org/s/a.png");

    // The new environment applies without registering again. It names an imaging host but no web
    // host to send requests to, so the URL stays as it is and the log names the environment.
    WriteConfig(R"({"name": "staging", "imagingHosts": {"staging": "img.example.org"}})");
    LogCapture log;
    CefRefPtr<CefRequest> unmapped = Request("https://img.example.org/s/a.png");
    appHandler->OnBeforeResourceLoad(appBrowser, frame, unmapped, nullptr);
    EXPECT_EQ(unmapped->GetURL().ToString(), "https://img.example.org/s/a.png");
    EXPECT_TRUE(log.Contains("Failed to redirect request on environment: staging"));
}

// Adds what the legacy sign-on needs: a shared key, a running loopback server with a trusted
// certificate, a session id and a user name. The sign-on takes these from configuration and global
// state when called; its arguments are just the application and the resulting URL.
class LegacySsoTest : public HealthcareApplicationsTest {
protected:
    void SetUp() override {
        // The base has to come first: it saves the real configuration and writes an empty one,
        // which would wipe out the key written next.
        HealthcareApplicationsTest::SetUp();
        WriteConfig(R"({"keySettings": {"3": ")" + QXHBase64::Base64Encode(key) + R"("}})");
        server = std::make_unique<loopback::SsoServer>("caredeckone.localhost",
                                                       testing_support::TestProductRoot());
        HttpUtils::SetExtraTrustedCaFile(server->Certificate());
        // The port is known only once the server exists, so the address cannot be built earlier.
        url = "https://caredeckone.localhost:" + std::to_string(server->Port());
        OutboundConnectionResult last;
        last.sipSessionId = "sip-77";
        LastOutboundConnection::Store(last);
        // The quotes test the escaping of the name inside the token's JSON.
        g_stationConfig.SetFMS2Username("bob \"the\" user");
    }
    void TearDown() override {
        HttpUtils::SetExtraTrustedCaFile("");
        server.reset();
        HealthcareApplicationsTest::TearDown();
    }
    // 32 bytes, the length of an AES-256 key. SetUp stores it in Base64 as key setting 3, and the
    // test opens the token with that same setting.
    const std::string key = std::string(32, '\x42');
    std::unique_ptr<loopback::SsoServer> server;
    std::string url;
};

TEST_F(LegacySsoTest, TheServerGetsTheSealedUserAndItsAnswerPicksThePage) {
    LogCapture log;
    std::string sso;
    // The result is true even when the answer names no account; the URL is then the login page
    // instead of the automatic one.
    ASSERT_TRUE(VixaVuradicareApplicationMgr::GetLegacyCaredeckSsoUrl(App("Caredeck", url), sso));
    EXPECT_EQ(sso, url + "/login");
    server->SetReply("7");
    ASSERT_TRUE(VixaVuradicareApplicationMgr::GetLegacyCaredeckSsoUrl(App("Caredeck", url), sso));
    EXPECT_EQ(sso, url + "/autologin/7");
    // Account ids are 32-bit: ten digits within that range are one, beyond it not.
    const struct {
        // 2147483647 is 2^31 - 1 and passes; 2147483648 also has ten digits but is one too large,
        // 12345678901 has eleven, and -3 is no id either.
        const char* reply;
        std::string page;
    } replies[] = {{"-3", "/login"},
                   {"2147483647", "/autologin/2147483647"},
                   {"2147483648", "/login"},
                   {"12345678901", "/login"}};
    for (const auto& r : replies) {
        server->SetReply(r.reply);
        ASSERT_TRUE(
            VixaVuradicareApplicationMgr::GetLegacyCaredeckSsoUrl(App("Caredeck", url), sso));
        EXPECT_EQ(sso, url + r.page) << r.reply;
    }

    const auto requests = server->Requests();
    // Six sign-ons ran, two before the loop and four in it, with two requests each: 6 x 2 = 12.
    ASSERT_EQ(requests.size(), 12u);
    // The server's time is fetched first because the token posted next contains a time.
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "GET /datetime");
    const loopback::SsoRequest& post = requests[1];
    EXPECT_EQ(post.method + " " + post.target, "POST /autologin?sessionID=sip-77");
    EXPECT_EQ(post.accept, "text/html");
    EXPECT_EQ(post.contentType, "application/json");
    // The body: token, version and vector in this order; the token opens with the shared key.
    ASSERT_EQ(post.body.rfind("{\"token\":\"", 0), 0u) << post.body;
    Json::Value body;
    ASSERT_TRUE(Json::Reader().parse(post.body, body));
    // Checked in the raw text, because the parsed value no longer shows the order of the fields.
    EXPECT_LT(post.body.find("\"version\":\"1\""), post.body.find("\"iv\":"));
    std::string sealed, iv, token;
    ASSERT_TRUE(Encryptor::DecodeText(body["token"].asString(), sealed));
    ASSERT_TRUE(Encryptor::DecodeText(body["iv"].asString(), iv));
    auto encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    ASSERT_TRUE(encryptor && encryptor->SelectKeySetting(3));
    // The vector is sent along with the token, so the shared key is all that a receiver needs
    // besides the request.
    ASSERT_TRUE(encryptor->DecryptWithIv(sealed, iv, token));
    EXPECT_EQ(token,
              R"({"auth":{"username":"bob \"the\" user","datetime":"2026-12-16T10:00:00Z"}})");
    EXPECT_TRUE(log.Contains("FMS2 user not associated with Ictara account"));
    EXPECT_FALSE(log.Contains(body["token"].asString()));
    EXPECT_FALSE(log.Contains("sip-77"));
}

TEST_F(LegacySsoTest, APopupOfTheApplicationOnShowOpensTheSignOnFirst) {
    ShellRecorder shell;
    server->SetReply("12");
    Provision({App("Caredeck", url)});
    auto manager = theApp.GetVuradicareAppManager();
    ASSERT_TRUE(manager->RegisterApplications());
    const std::string popup = url + "/patients/3";
    EXPECT_FALSE(manager->HandlePopupUrl(popup));  // not on show
    manager->SetCurrentIndex(0);
    std::string sso;
    ASSERT_TRUE(manager->GetCaredeckOneSsoUrl(0, sso));
    EXPECT_FALSE(manager->GetCaredeckOneSsoUrl(1, sso));
    EXPECT_TRUE(manager->HandlePopupUrl(popup));
    // Not sorted, unlike the test with two independent popups: the sign-on has to open before the
    // popup's own address, so the order itself is checked. The 12 is the account id set as the
    // reply.
    EXPECT_EQ(shell.WaitFor(2), (std::vector<std::string>{url + "/autologin/12", popup}));
}

TEST_F(LegacySsoTest, AServerThatDoesNotAnswerGivesNoSignOn) {
    LogCapture log;
    std::string sso;
    // No server is expected on port 1, so the sign-on already fails at its first step, reading the
    // time.
    const std::string closed = "https://caredeckone.localhost:1";
    EXPECT_FALSE(VixaVuradicareApplicationMgr::GetLegacyCaredeckSsoUrl(App("C", closed), sso));
    EXPECT_TRUE(
        log.Contains("GetLegacyCaredeckSsoUrl(): failed to read datetime from Stroke server."));
    // The server answers this time, so the sign-on gets past reading the time and stops at sealing
    // the token, which the different log line shows.
    WriteConfig("{}");  // no shared key
    EXPECT_FALSE(VixaVuradicareApplicationMgr::GetLegacyCaredeckSsoUrl(App("C", url), sso));
    EXPECT_TRUE(log.Contains("GetLegacyCaredeckSsoUrl(): failed to encrypt token."));
}

}  // namespace
