// Browsers, the in-process renderer, script handlers, process messages and the UI loop.

#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "EngineFixture.h"
#include "win32/Sync.h"
#include "win32/Window.h"

using cef_engine::TestSurface;

namespace {
// Serves a small page on https://page/, answers 404 for /missing and redirects /moved to
// /target.html.
class PageHandler : public CefResourceHandler {
public:
    explicit PageHandler(std::string url)
        : m_found(url.find("/missing") == std::string::npos),
          m_moved(url.find("/moved") != std::string::npos) {}
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
        // The engine goes on to the headers once the callback is continued. Nothing has to be
        // prepared here, so that happens before the call returns.
        callback->Continue();
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length,
                            CefString& redirect) override {
        // The redirect is tested first because a /moved URL also counts as found and would
        // otherwise get a 200. Filling in the redirect string sends the engine to the new URL,
        // where the factory makes a fresh handler for /target.html.
        if (m_moved) {
            response->SetStatus(302);
            redirect = "https://page/target.html";
            length = 0;
            return;
        }
        response->SetStatus(m_found ? 200 : 404);
        response->SetMimeType("text/html");
        // The 13 is the size of the one body this handler has: 6 characters for the opening tag
        // and 7 for the closing one. A 404 declares an empty body.
        length = m_found ? 13 : 0;
    }
    bool ReadResponse(void* out, int want, int& read, CefRefPtr<CefCallback>) override {
        read = 0;
        // The body goes out in one piece, so the second call finds m_done set and returns false
        // with read at 0, which ends the response.
        if (m_done) return false;
        std::memcpy(out, "<html></html>", 13);
        read = 13;
        m_done = true;
        return true;
    }
    void Cancel() override {}

private:
    bool m_found;
    bool m_moved;
    bool m_done = false;
    IMPLEMENT_REFCOUNTING(PageHandler);
};

class PageFactory : public CefSchemeHandlerFactory {
public:
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         const CefString&, CefRefPtr<CefRequest> request) override {
        // Each request needs its own handler, because m_done belongs to a single response. A
        // shared one would give the second page no body.
        return new PageHandler(request->GetURL());
    }
    IMPLEMENT_REFCOUNTING(PageFactory);
};

// A window function: records its arguments and the thread, returns a value.
class JoinHandler : public CefV8Handler {
public:
    // Strings are appended as they are and anything else is read as an integer, so the arguments
    // "a" and 7 give "a7". The thread and context are recorded in here because they can only be
    // observed while the call runs.
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString&) override {
        calledName = name;
        onRenderer = CefCurrentlyOn(TID_RENDERER);
        inContext = CefV8Context::InContext();
        std::string joined;
        for (auto& a : arguments)
            joined +=
                a->IsString() ? a->GetStringValue().ToString() : std::to_string(a->GetIntValue());
        retval = CefV8Value::CreateString(joined);
        // Returning true tells V8 that the call was handled and that retval holds the result.
        return true;
    }
    std::string calledName;
    bool onRenderer = false;
    bool inContext = false;
    IMPLEMENT_REFCOUNTING(JoinHandler);
};

// The renderer side: binds "join" on every window and reports what it sees.
class RendererApp : public CefApp, public CefRenderProcessHandler {
public:
    // CefApp returns no render process handler by default, so without this override none of the
    // hooks below would be called.
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    void OnBrowserCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefDictionaryValue> extra) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the presence of the key is recorded, not its value: a key set to false still counts
        // as seen. A null dictionary gives false.
        sawMainBrowserKey = extra && extra->HasKey("isMainBrowser");
    }
    void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override {
        // The binding is made here, not once per browser, because each new document gets a new
        // context with a new global object. Every context shares the one handler, so what it
        // records survives navigation.
        context->GetGlobal()->SetValue("join", CefV8Value::CreateFunction("join", handler),
                                       V8_PROPERTY_ATTRIBUTE_NONE);
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("context");
    }
    void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                           CefRefPtr<CefV8Context>) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("released");
    }
    void OnBrowserDestroyed(CefRefPtr<CefBrowser>) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("destroyed");
    }
    // The name of the incoming message is not checked: whatever arrives, its first argument goes
    // back under the name "echo" through the same frame. The result is true only for messages that
    // came from the browser process.
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                  CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override {
        // Echo to the browser process.
        auto reply = CefProcessMessage::Create("echo");
        reply->GetArgumentList()->SetString(0, message->GetArgumentList()->GetString(0));
        frame->SendProcessMessage(PID_BROWSER, reply);
        return source == PID_BROWSER;
    }
    // Guards events and sawMainBrowserKey. The hooks lock it for each write, and a test must hold
    // it while reading them. The fields of the handler are not covered by it.
    std::mutex mutex;
    std::vector<std::string> events;
    bool sawMainBrowserKey = false;
    // Created together with the app, so a test can reach the handler's records through the
    // renderer at any time.
    CefRefPtr<JoinHandler> handler = new JoinHandler();
    IMPLEMENT_REFCOUNTING(RendererApp);
};

// The browser side: records the callbacks in order.
class RecordingClient : public CefClient, public CefLifeSpanHandler, public CefLoadHandler {
public:
    // The client is its own handler for both interfaces. The CefClient defaults return null, which
    // would leave the event list without life span and load entries.
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser>) override { Add("created"); }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override { Add("closed"); }
    void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool loading, bool, bool) override {
        // One callback yields two different events, which bracket a load: "loading" when it begins
        // and "loaded" when it is over, whether it succeeded or failed.
        Add(loading ? "loading" : "loaded");
    }
    void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, TransitionType) override {
        Add("start");
    }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override {
        // The status is part of the text, so a test can both expect "end 200" and prove that no
        // document was ever finished with a 302.
        Add("end " + std::to_string(status));
    }
    void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode code, const CefString&,
                     const CefString& url) override {
        Add("error " + std::to_string(code) + " " + url.ToString());
    }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override {
        // Name, first argument and origin are folded into one string, so a single comparison
        // checks them all. The ending is " ui" only if the message came from the renderer and
        // arrived on the UI thread; otherwise it is " wrong".
        Add("message " + message->GetName().ToString() + " " +
            message->GetArgumentList()->GetString(0).ToString() +
            (source == PID_RENDERER && CefCurrentlyOn(TID_UI) ? " ui" : " wrong"));
        return true;
    }
    // Returns a copy made under the lock, so the caller can compare it while callbacks keep
    // adding. Two calls may give different lists; code that indexes from the end should work on
    // one copy.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    // The callbacks record through here, which keeps the lock in one place and the list in the
    // order of arrival.
    void Add(std::string e) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(e));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_events;
    IMPLEMENT_REFCOUNTING(RecordingClient);
};

class EngineBrowserTest : public EngineFixture {
protected:
    // Must run before a browser is created, since the first page is loaded from the factory
    // registered here. A failed ASSERT leaves only this function, not the test that called it.
    void Start() {
        // The engine is given the very app object the test holds, so what the renderer hooks
        // record can be read from the test body.
        StartEngine(nullptr, [this] { return CefRefPtr<CefApp>(renderer); });
        ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "page", new PageFactory()));
    }
    CefRefPtr<RendererApp> renderer = new RendererApp();
};
}  // namespace

TEST_F(EngineBrowserTest, HandlerBoundOnWindowReceivesCallWithArgumentsAndReturnsValue) {
    Start();
    CefRefPtr<RecordingClient> client = new RecordingClient();
    auto browser = TestSurface::CreateBrowser(client, "https://page/index.html");
    ASSERT_TRUE(browser);

    // One string and one integer exercise both branches of the handler's join, giving "a7".
    auto result = TestSurface::CallWindowFunction(
        browser->GetMainFrame(), "join", {CefV8Value::CreateString("a"), CefV8Value::CreateInt(7)});
    ASSERT_TRUE(result.found) << result.failure;
    EXPECT_TRUE(result.handled);
    // This has to be an ASSERT, because the next line dereferences the value.
    ASSERT_TRUE(result.value && result.value->IsString());
    EXPECT_EQ(result.value->GetStringValue().ToString(), "a7");
    EXPECT_EQ(renderer->handler->calledName, "join");
    EXPECT_TRUE(renderer->handler->onRenderer);
    EXPECT_TRUE(renderer->handler->inContext);

    // Calling a name that nothing bound is reported through found and does not count as a call
    // with an empty result.
    EXPECT_FALSE(TestSurface::CallWindowFunction(browser->GetMainFrame(), "missing", {}).found);
}

TEST_F(EngineBrowserTest, LoadEventsRendererHooksAndCloseRunInOrder) {
    Start();
    CefRefPtr<RecordingClient> client = new RecordingClient();
    auto extra = CefDictionaryValue::Create();
    // The value is deliberately false: the renderer side looks for the key alone, so the check at
    // the end still expects true.
    extra->SetBool("isMainBrowser", false);
    auto browser = TestSurface::CreateBrowser(client, "https://page/index.html", extra);
    ASSERT_TRUE(browser);
    // The whole list is compared, so an additional, absent or swapped callback fails the test. It
    // also requires the load to be finished when CreateBrowser returns.
    EXPECT_EQ(client->Events(),
              (std::vector<std::string>{"created", "loading", "start", "end 200", "loaded"}));
    EXPECT_EQ(TestSurface::DocumentBody(browser->GetMainFrame()), "<html></html>");
    EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(), "https://page/index.html");

    // A server redirect is followed: the redirecting answer is neither a document nor a
    // history entry.
    ASSERT_TRUE(TestSurface::Navigate(browser, "https://page/moved"));
    // Waits for the URL after the redirect, not for the one navigated to. The load may still be
    // running when the URL changes, hence the separate wait before the body and the last event are
    // checked.
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return browser->GetMainFrame()->GetURL().ToString() == "https://page/target.html"; },
        std::chrono::seconds(5)));
    ASSERT_TRUE(TestSurface::WaitForLoad(browser, std::chrono::seconds(5)));
    EXPECT_EQ(TestSurface::DocumentBody(browser->GetMainFrame()), "<html></html>");
    EXPECT_EQ(client->Events().back(), "loaded");
    // A redirecting answer treated as a document would have left "end 302" in the list.
    for (const auto& event : client->Events()) EXPECT_EQ(event.find("302"), std::string::npos);
    // This also proves that /moved is not in the history. If it were, going back would land on it,
    // redirect to the target again and let the wait below time out.
    browser->GoBack();
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return browser->GetMainFrame()->GetURL().ToString() == "https://page/index.html"; },
        std::chrono::seconds(5)));

    // No factory is registered for this host, so the load fails as an unresolved name.
    ASSERT_TRUE(TestSurface::Navigate(browser, "https://nohandler/x"));
    auto events = client->Events();
    // Protects the index below: with fewer than two events the unsigned subtraction would wrap
    // around.
    ASSERT_GE(events.size(), 2u);
    // The error is the second to last entry because a failed load still ends with a loading state
    // change.
    EXPECT_EQ(events[events.size() - 2],
              "error " + std::to_string(ERR_NAME_NOT_RESOLVED) + " https://nohandler/x");
    EXPECT_TRUE(browser->CanGoBack() == false);  // a failed load adds no history entry

    // A process message from the browser reaches the renderer, whose answer reaches the client.
    auto ping = CefProcessMessage::Create("ping");
    ping->GetArgumentList()->SetString(0, "hello");
    browser->GetMainFrame()->SendProcessMessage(PID_RENDERER, ping);
    // The message and its answer travel asynchronously, so the loop has to be pumped until the
    // reply is in. The rfind call with position 0 is a prefix test, and the last event before this
    // point is not a message, so it cannot succeed early.
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return client->Events().back().rfind("message", 0) == 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(client->Events().back(), "message echo hello ui");

    ASSERT_TRUE(TestSurface::CloseBrowser(browser, true));
    EXPECT_EQ(client->Events().back(), "closed");
    EXPECT_TRUE(TestSurface::Browsers().empty());
    // Read only after the close, because "released" for the last document and "destroyed" are
    // recorded during it.
    std::lock_guard<std::mutex> lock(renderer->mutex);
    EXPECT_TRUE(renderer->sawMainBrowserKey);
    // A context per document: the first page, the redirect's target, the page again on going
    // back, and the error page.
    EXPECT_EQ(renderer->events,
              (std::vector<std::string>{"context", "released", "context", "released", "context",
                                        "released", "context", "released", "destroyed"}));
}

TEST_F(EngineBrowserTest, FrameRecordsScriptTextRunInIt) {
    Start();
    auto browser = TestSurface::CreateBrowser(new RecordingClient(), "https://page/index.html");
    ASSERT_TRUE(browser);
    // The page is bare HTML that defines no such function. What counts is the text recorded for
    // the frame, not any effect of running it.
    browser->GetMainFrame()->ExecuteJavaScript("onVerifyFrameLoaded(\"x\");",
                                               "https://page/index.html", 0);
    auto sub = TestSurface::AddSubFrame(browser, "app", "https://page/app.html");
    ASSERT_TRUE(sub);
    sub->ExecuteJavaScript("setName('User');", "", 3);
    // Each frame must list exactly one script, which shows that text run in one frame does not
    // turn up in the other.
    auto main = TestSurface::ScriptsRun(browser->GetMainFrame());
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].code, "onVerifyFrameLoaded(\"x\");");
    auto inSub = TestSurface::ScriptsRun(sub);
    ASSERT_EQ(inSub.size(), 1u);
    // A start line other than 0 is used so that a dropped argument would be noticed.
    EXPECT_EQ(inSub[0].startLine, 3);
    // The frames are compared by identifier, as a lookup by name need not return the same object.
    EXPECT_EQ(browser->GetFrameByName("app")->GetIdentifier(), sub->GetIdentifier());
}

TEST_F(EngineBrowserTest, MessageLoopRunsUiTasksAndThreadMessagesUntilQuit) {
    Start();
    std::vector<std::string> ran;
    // Taken on the test's own thread, which is the one that runs the loop below and so receives
    // the thread message.
    const DWORD uiThread = GetCurrentThreadId();
    // The work starts from a foreign thread and hops over the IO thread, so both kinds of posting
    // cross a thread boundary. The list needs no lock, as it is only changed by callbacks that run
    // in the UI loop.
    std::thread other([&] {
        CefPostTask(TID_IO, [&] {
            CefPostTask(TID_UI, [&] { ran.push_back("ui task"); });
            win32::PostTask(uiThread, [&] { ran.push_back("thread message"); });
            // The 30 ms delay puts this task behind the other two. It also ends the loop; without
            // it CefRunMessageLoop would not return.
            CefPostDelayedTask(
                TID_UI,
                [&] {
                    ran.push_back("delayed");
                    CefQuitMessageLoop();
                },
                30);
        });
    });
    CefRunMessageLoop();
    // Joined before the locals captured by reference go away; destroying a thread that is still
    // joinable would end the program.
    other.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"ui task", "thread message", "delayed"}));
}

// Uses no fixture, since the decision has to be made from the command line alone, before an engine
// is started.
TEST(EngineProcessTest, ExecuteProcessTellsSubProcessesFromTheBrowserProcess) {
    struct Case {
        std::vector<std::string> args;
        int expected;
    };
    // A result of -1 means this is the browser process and start-up goes on; 0 or more is the exit
    // code of a sub-process. The last row shows that a single dash and a later position are
    // recognised too.
    const Case cases[] = {
        {{"wardmere"}, -1},
        {{"wardmere", "--type=renderer"}, 0},
        {{"wardmere", "--type=gpu-process", "--foo"}, 0},
        {{"wardmere", "--user=x", "-type=utility"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        // The array points into the strings of the case, which outlive it. The cast is needed
        // because the arguments are taken as non-const char pointers.
        for (auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        CefMainArgs args(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(CefExecuteProcess(args, nullptr, nullptr), c.expected) << c.args.back();
        // Initialising has to be refused for a sub-process command line. The browser case is left
        // out, as there it would be expected to start an engine.
        if (c.expected == 0) {
            EXPECT_FALSE(CefInitialize(args, CefSettings(), nullptr, nullptr));
        }
    }
}

TEST_F(EngineBrowserTest, BrowserWindowIsAChildOfItsParentUntilTheBrowserCloses) {
    Start();
    // The class name is one the system predefines, so the test does not have to register a window
    // class.
    HWND parent = CreateWindowExA(0, "#32770", "view", WS_VISIBLE, 0, 0, 500, 500, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(parent);
    CefWindowInfo info;
    info.SetAsChild(parent, CefRect(0, 0, 500, 500));
    auto browser =
        CefBrowserHost::CreateBrowserSync(info, new RecordingClient(), "https://page/index.html",
                                          CefBrowserSettings(), nullptr, nullptr);
    ASSERT_TRUE(browser);
    // This browser is created through the CEF call itself and not the test helper, so the test
    // waits for the load explicitly.
    ASSERT_TRUE(TestSurface::WaitForLoad(browser, std::chrono::seconds(5)));
    // The handle is kept in a local so that it can still be checked after the browser has closed.
    HWND window = browser->GetHost()->GetWindowHandle();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(GetParent(window), parent);
    RECT rect;
    ASSERT_TRUE(GetClientRect(window, &rect));
    // A client rectangle starts at 0, so its right edge is the width, here the 500 passed to
    // SetAsChild.
    EXPECT_EQ(rect.right, 500);

    ASSERT_TRUE(TestSurface::CloseBrowser(browser, false));
    EXPECT_FALSE(IsWindow(window));
    // Closing the browser takes only its own window with it. The parent belongs to the test, which
    // destroys it.
    DestroyWindow(parent);
}

TEST_F(EngineBrowserTest, ClientHandlersSeeTheOtherPageActions) {
    class PolicyClient : public CefClient,
                         public CefContextMenuHandler,
                         public CefDragHandler,
                         public CefDownloadHandler,
                         public CefRequestHandler {
    public:
        CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
        CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
        CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
        CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
        void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                 CefRefPtr<CefContextMenuParams>,
                                 CefRefPtr<CefMenuModel> model) override {
            // Removing two entries must leave the others and their order alone: the test expects
            // exactly 102, 110 and 111 to remain.
            model->Remove(100);
            model->Remove(101);
        }
        bool OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>,
                         cef_drag_operations_mask_t) override {
            // Returning true cancels the drag, whatever is being dragged.
            return true;
        }
        bool OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                              const CefString& name,
                              CefRefPtr<CefBeforeDownloadCallback> callback) override {
            // The second argument turns off the save dialog, so the file goes straight to the
            // given path without anyone having to answer.
            callback->Continue(folder + "/" + name.ToString(), false);
            return true;
        }
        void OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> item,
                               CefRefPtr<CefDownloadItemCallback>) override {
            // Updates can come while the download is still running, so the path is taken only from
            // the one that reports completion.
            if (item->IsComplete()) completedPath = item->GetFullPath();
        }
        bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                            CefRefPtr<CefRequest> request, bool, bool) override {
            // Returning true cancels the navigation. The search covers the whole URL, so "mailto:"
            // inside a query is enough, as in the first click of the test.
            return request->GetURL().ToString().find("mailto:") != std::string::npos;
        }
        bool GetAuthCredentials(CefRefPtr<CefBrowser>, const CefString&, bool isProxy,
                                const CefString&, int, const CefString&, const CefString&,
                                CefRefPtr<CefAuthCallback> callback) override {
            if (isProxy) return false;
            // The method returns true before the answer exists, so the engine has to wait for the
            // callback. Capturing it by value keeps it alive on the other thread.
            HandlerThreads::Start([callback] { callback->Continue("nurse", "secret"); });
            return true;
        }
        std::string folder;
        std::string completedPath;
        IMPLEMENT_REFCOUNTING(PolicyClient);
    };
    Start();
    CefRefPtr<PolicyClient> client = new PolicyClient();
    // Set before any download starts, because OnBeforeDownload builds the target path from it.
    client->folder = std::filesystem::temp_directory_path().string();
    auto browser = TestSurface::CreateBrowser(client, "https://page/index.html");
    ASSERT_TRUE(browser);

    EXPECT_EQ(TestSurface::ShowContextMenu(browser), (std::vector<int>{102, 110, 111}));
    EXPECT_TRUE(TestSurface::DragEnter(browser, "https://elsewhere/"));

    auto download =
        TestSurface::Download(browser, "https://page/snap.jpg", "engine_test_snap.jpg", "JPEG");
    EXPECT_TRUE(download.allowed && download.continued && download.saved);
    EXPECT_EQ(client->completedPath, client->folder + "/engine_test_snap.jpg");
    // The download really writes to the temporary folder, so the file is removed again.
    std::filesystem::remove(client->completedPath);

    auto credentials = TestSurface::RequestCredentials(browser, "https://app/", false, "app", 443,
                                                       "realm", "basic");
    EXPECT_TRUE(credentials.asked && credentials.answered);
    EXPECT_EQ(credentials.username, "nurse");
    // For a proxy the client returns false, and no credentials are requested from it.
    EXPECT_FALSE(
        TestSurface::RequestCredentials(browser, "https://app/", true, "proxy", 8080, "", "basic")
            .asked);

    EXPECT_TRUE(TestSurface::ClickLink(browser, "https://page/x?to=mailto:a@b"));
    EXPECT_FALSE(TestSurface::ClickLink(browser, "https://page/next.html"));
    // The blocked click must leave no trace: only the second link is loaded, and it adds the
    // history entry that makes going back possible.
    EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(), "https://page/next.html");
    EXPECT_TRUE(browser->CanGoBack());
}
