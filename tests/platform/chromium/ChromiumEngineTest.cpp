// The engine layer over the real Chromium: the test page served through interception and
// every step it takes, popups, a renderer crash and the browser's end. Skipped only when
// Chromium is not installed (scripts/deps.sh installs it).

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include "Anvelle/LogCapture.h"
#include "ChromiumHarness.h"
#include "win32/Window.h"

using namespace chromium_harness;

namespace {

// Drives a real Chromium through m_harness, started before each test and stopped after it, and
// checks what comes back: reports from the pages, requests that reached the host, window
// positions, and counts of closed browsers, crashes and load errors. Little of this is there when
// a call returns, so the tests wait with PumpUntil, which runs UI work until a condition holds,
// and only then read. The lists in Shared() are read under its mutex, which WaitForReport's
// successors ReportOf and RequestsTo take themselves, so neither may be called with that lock
// held. DevTools commands go out by Call where the answer is needed and by Send where it is not
// waited for.
class ChromiumEngineTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here, so the harness is not started then. TearDown still runs after
    // a skip, so Stop has to cope with a harness that never started.
    void SetUp() override {
        if (!Harness::ChromiumInstalled())
            GTEST_SKIP() << "Chromium is not installed (" << chromium_engine::kChromiumBinary
                         << "); scripts/deps.sh installs it.";
        ASSERT_TRUE(m_harness.Start(HangLimit()));
    }
    // Some tests have already stopped the harness themselves by now, so this is then one more Stop
    // on an ended engine.
    void TearDown() override { m_harness.Stop(); }
    // SetUp hands this to Start. It is virtual and called from SetUp rather than a constructor, so
    // a derived fixture's shorter limit takes effect.
    virtual std::chrono::milliseconds HangLimit() { return std::chrono::seconds(15); }

    // The count is a total, not a number of new reports: after one "ready", waiting for the next
    // document means asking for 2, since 1 would return at once. False means the wait ran out.
    bool WaitForReport(const std::string& name, int count = 1) {
        return m_harness.PumpUntil([&] { return Shared().Count(name) >= count; });
    }
    // Gives the first report of that name, even when later ones exist, and a default Report when
    // there is none. It is a copy, so it stays valid once the lock is released.
    Report ReportOf(const std::string& name) {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        for (auto& r : Shared().reports)
            if (r.name == name) return r;
        return {};
    }
    // Matches any part of the address, query included, so "?busted" finds such a request to
    // whichever host it went. The order of the recorded requests is kept, and callers rely on it.
    std::vector<Recorded> RequestsTo(const std::string& path) {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        std::vector<Recorded> out;
        for (auto& r : Shared().requests)
            if (r.url.find(path) != std::string::npos) out.push_back(r);
        return out;
    }
    // The cast is unchecked: it holds because browsers here are made by the engine layer, whose
    // class carries the DevTools session id.
    std::string SessionOf(CefRefPtr<CefBrowser> browser) {
        return static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->SessionId();
    }
    // Runs an expression in a target as a user's click would; the exception's text, if any.
    std::string Evaluate(const std::string& session, const std::string& expression, bool gesture) {
        // An empty return means the script ran without an exception. When there was none,
        // "exceptionDetails" is a null value and the chained get calls fall through to their
        // defaults. A failed call gives "no answer: ..." instead, so it cannot pass for success.
        Json::Value params, result;
        params["expression"] = expression;
        params["userGesture"] = gesture;
        std::string error;
        if (!m_harness.Engine()->Pipe().Call("Runtime.evaluate", params, session, &result, &error))
            return "no answer: " + error;
        return result["exceptionDetails"]
            .get("exception", Json::Value())
            .get("description", "")
            .asString();
    }
    // Waits for a frame below the main one whose address contains the host, and returns null if
    // none appears in time. The identifiers are fetched anew on each pass, because a frame may be
    // added or take on its address while the page loads. With several matches the last one listed
    // is returned.
    CefRefPtr<CefFrame> FrameOf(CefRefPtr<CefBrowser> browser, const std::string& host) {
        CefRefPtr<CefFrame> found;
        m_harness.PumpUntil([&] {
            std::vector<CefString> ids;
            browser->GetFrameIdentifiers(ids);
            for (auto& id : ids)
                if (auto frame = browser->GetFrameByIdentifier(id);
                    frame && !frame->IsMain() &&
                    frame->GetURL().ToString().find(host) != std::string::npos)
                    found = frame;
            return found != nullptr;
        });
        return found;
    }

    Harness m_harness;
};

TEST_F(ChromiumEngineTest, TestPageRunsEveryStepThroughInterceptionAndTurnsGreen) {
    auto browser = m_harness.Open("https://app.test/app.html");
    ASSERT_TRUE(browser);
    // Kept rather than asserted at once: if the page stops halfway, the checks below first say
    // which step failed, and only then does the test end.
    const bool done = WaitForReport("done");
    {
        // The block ends the lock before the next loop, because ReportOf locks the same mutex, and
        // locking a std::mutex twice on one thread is undefined.
        std::lock_guard<std::mutex> lock(Shared().mutex);
        for (auto& r : Shared().reports) EXPECT_TRUE(r.ok) << r.name << ": " << r.detail;
    }
    // The loop above judges only the reports that came. This one asks for each step by name, so
    // that one which never reported is looked for too.
    for (const char* step :
         {"calls", "wait", "rest", "event", "listener", "media", "upload", "gate"})
        EXPECT_TRUE(ReportOf(step).ok) << step << " did not succeed: " << ReportOf(step).detail;
    ASSERT_TRUE(done);

    // REST route: the JSON POST and its preflight both reached the host.
    auto api = RequestsTo("https://api.test/app/echo");
    // A JSON POST from app.test to api.test crosses origins, so the browser asks with OPTIONS
    // first. A third request would mean a repeated call.
    ASSERT_EQ(api.size(), 2u);
    EXPECT_EQ(api[0].method, "OPTIONS");
    EXPECT_EQ(api[1].method, "POST");
    EXPECT_EQ(api[1].body, "{\"n\":7}");

    // Upload: the exact bytes.
    auto uploads = RequestsTo("/app/upload");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].body.size(), 200000u);
    bool same = true;
    // Byte i of the upload is i * 7 modulo 256: byte 37 is 259 & 255 = 3. The cast matters where
    // char is signed, as a byte of 200 would otherwise read as -56 and never match. One flag
    // collects the result, so a broken upload gives one failure and not up to 200000.
    for (size_t i = 0; i < uploads[0].body.size(); ++i)
        same = same && static_cast<unsigned char>(uploads[0].body[i]) == ((i * 7) & 255);
    EXPECT_TRUE(same);

    // Media: every part asked by range. Whether the seek near the end needs a range of its own
    // depends on how much Chromium has buffered by then (over loopback it can be the whole file);
    // the page's "media" step above checks that the seek played.
    auto media = RequestsTo("/media/tone.wav");
    ASSERT_GE(media.size(), 1u);
    // rfind with start 0 can match only at the beginning, so 0 means the header starts with
    // "bytes=". A missing range fails here and prints what was sent.
    for (auto& r : media) EXPECT_EQ(r.Header("Range").rfind("bytes=", 0), 0u) << r.Header("Range");

    // The page's colour on success, read from a screenshot.
    Json::Value params, shot;
    // PNG loses nothing, so the colours below can be compared exactly.
    params["format"] = "png";
    std::string error;
    ASSERT_TRUE(m_harness.Engine()->Pipe().Call("Page.captureScreenshot", params,
                                                SessionOf(browser), &shot, &error))
        << error;
    std::string png;
    ASSERT_TRUE(QXHBase64::Base64Decode(shot["data"].asString(), png));
    png_image image{};
    // libpng's simplified reader wants the version set before the header is read, and the output
    // format after it. PNG_IMAGE_SIZE depends on that format and on the width and height just
    // read, so the buffer can be sized only then.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // Looks at a point near the corner and at the middle. The rows are packed without padding,
    // three bytes a pixel: in an image 800 wide, (10, 10) starts at (10 * 800 + 10) * 3 = 24030.
    // The expected colour is red 0, green 200, blue 0.
    for (auto [x, y] : {std::pair{10u, 10u}, std::pair{image.width / 2, image.height / 2}}) {
        const unsigned char* p = &pixels[(y * image.width + x) * 3];
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 200);
        EXPECT_EQ(p[2], 0);
    }
}

TEST_F(ChromiumEngineTest, PopupsAreDecidedByTheClientHandlerBeforeTheirFirstRequest) {
    auto browser = m_harness.Open("https://app.test/simple.html?popups");
    ASSERT_TRUE(WaitForReport("ready"));
    // Each on a click of its own: a popup uses up the gesture that opened it. The page's
    // window.open returns once the client handler has decided, which it does on this (the UI)
    // thread: each click is waited for while the UI work runs.
    for (const char* name : {"allowed", "refused"}) {
        Json::Value click;
        click["expression"] = std::string("openPopup('") + name + "')";
        click["userGesture"] = true;
        // Shared with the callback by value, because the answer may still come after a failed
        // ASSERT has left the test. A captured local would be gone by then.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_harness.Engine()->Pipe().Send("Runtime.evaluate", click, SessionOf(browser),
                                        [done](const Json::Value&, const std::string&) {
                                            *done = true;
                                            Shared().Notify();
                                        });
        ASSERT_TRUE(m_harness.PumpUntil([done] { return done->load(); })) << name;
    }
    // Both questions must have been asked, and the allowed popup must have its browser. The
    // opening page is the first of the two browsers.
    ASSERT_TRUE(m_harness.PumpUntil([] {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        return Shared().popupsAsked.size() >= 2 && Shared().browsers.size() >= 2;
    }));
    ASSERT_TRUE(WaitForReport("ready", 2));
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        EXPECT_EQ(Shared().popupsAsked[0], "https://app.test/popup.html?allowed");
        EXPECT_EQ(Shared().popupsAsked[1], "https://app.test/popup.html?refused");
        // Exactly two: the opener and the allowed popup. A browser made for the refused one would
        // be a third.
        ASSERT_EQ(Shared().browsers.size(), 2u);
        EXPECT_TRUE(Shared().browsers[1]->IsPopup());
    }
    EXPECT_EQ(RequestsTo("popup.html?allowed").size(), 1u);
    EXPECT_TRUE(RequestsTo("popup.html?refused").empty());
    EXPECT_TRUE(RequestsTo("popup.html?unasked").empty());
}

TEST_F(ChromiumEngineTest, AFrameOfAnotherSiteCannotNavigateThePageToAnotherOrigin) {
    LogCapture log;
    auto browser = m_harness.Open("https://app.test/simple.html?frames");
    // One report comes from the page and one from the document in its frame, so both have run
    // their script by now.
    ASSERT_TRUE(WaitForReport("ready", 2));
    CefRefPtr<CefFrame> inner = FrameOf(browser, "api.test");
    ASSERT_TRUE(inner);
    const std::string frameSession =
        static_cast<chromium_engine::ChromiumFrame*>(inner.get())->SessionId();
    // The frame must have a DevTools session of its own. With the page's session, the scripts
    // below would run in the page, which may navigate itself, and the test would prove nothing
    // about the frame.
    ASSERT_NE(frameSession, SessionOf(browser));
    // Without a user's gesture Chromium refuses it itself.
    EXPECT_NE(Evaluate(frameSession, "top.location = 'https://api.test/simple.html?unasked'", false)
                  .find("SecurityError"),
              std::string::npos);
    // With one, the station refuses it; the page stays and goes on.
    EXPECT_EQ(Evaluate(frameSession, "top.location = 'https://api.test/simple.html?busted'", true),
              "");
    // Refused at its request, or before it at the page's question when the page asks first.
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        return log.Contains("refused: a frame of another site asked the page") ||
               log.Contains("asked before a navigation the station refuses: it stays");
    }));
    // Looked at only after the log shows the refusal, so the navigation has already been decided.
    // An earlier look could find no request simply because none had been made yet.
    EXPECT_TRUE(RequestsTo("?busted").empty());
    EXPECT_TRUE(RequestsTo("?unasked").empty());
    EXPECT_EQ(Evaluate(SessionOf(browser), "QXH_Report('after', true, location.href)", false), "");
    ASSERT_TRUE(WaitForReport("after"));
    EXPECT_EQ(ReportOf("after").detail, "https://app.test/simple.html?frames");
    // The page itself may still go wherever it likes.
    browser->GetMainFrame()->LoadURL("https://api.test/simple.html?moved");
    // The third "ready" in total: the page and its frame gave the first two.
    EXPECT_TRUE(WaitForReport("ready", 3));
    EXPECT_EQ(RequestsTo("?moved").size(), 1u);
}

TEST_F(ChromiumEngineTest, FrameOfAnotherServedSiteHasItsOwnPageFunctionsAndScript) {
    auto browser = m_harness.Open("https://app.test/simple.html?frames");
    ASSERT_TRUE(WaitForReport("ready", 2));
    // ReportOf returns the first of the two reports, so this also expects the page to report
    // before its frame does.
    EXPECT_EQ(ReportOf("ready").detail, "/simple.html?frames");
    CefRefPtr<CefFrame> inner;
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        std::vector<CefString> ids;
        browser->GetFrameIdentifiers(ids);
        for (auto& id : ids)
            if (auto frame = browser->GetFrameByIdentifier(id);
                frame && !frame->IsMain() &&
                frame->GetURL().ToString().find("api.test") != std::string::npos)
                inner = frame;
        return inner != nullptr;
    }));
    // Script for that frame runs in that frame.
    inner->ExecuteJavaScript("QXH_Report('inner', true, location.host)", "", 0);
    // location.host is read where the script runs: "app.test" here would mean that the script had
    // landed in the page instead of the frame.
    ASSERT_TRUE(WaitForReport("inner"));
    EXPECT_EQ(ReportOf("inner").detail, "api.test");
}

// A plain window procedure has no test object to write to, so the count is global. It carries over
// between tests of one process, which is why the second window test sets it back to 0.
int g_closeRequests = 0;
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The default handling of WM_CLOSE would destroy the window. Swallowing it leaves the frame
    // standing, so the test can count the request and destroy the window itself.
    if (message == WM_CLOSE) {
        ++g_closeRequests;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(ChromiumEngineTest, BrowserWindowFollowsTheStationWindowItBelongsTo) {
    // A class name can be registered only once in a process. The static keeps the first result, so
    // running the test again in the same process does not register it a second time and fail.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "WmChromiumTestFrame";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND frame = CreateWindowExA(0, "WmChromiumTestFrame", "Station", 0, 100, 50, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    CefWindowInfo info;
    // The browser fills the frame from its corner, so Chromium's window is expected at the frame's
    // own place and size: 100, 50 and 640 by 480.
    info.SetAsChild(frame, CefRect(0, 0, 640, 480));
    auto browser = CefBrowserHost::CreateBrowserSync(info, m_harness.ClientOf(),
                                                     "https://app.test/simple.html",
                                                     CefBrowserSettings(), nullptr, nullptr);
    ASSERT_TRUE(browser);
    // Asks Chromium itself where its window is, over and over, because the window follows with a
    // delay. An unanswered question counts as not there yet and is asked again until the ten
    // seconds are over.
    auto windowIs = [&](int x, int y, int w, int h) {
        return m_harness.PumpUntil(
            [&] {
                Json::Value params, result;
                params["targetId"] =
                    static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->TargetId();
                if (!m_harness.Engine()->Pipe().Call("Browser.getWindowForTarget", params, {},
                                                     &result))
                    return false;
                const Json::Value& b = result["bounds"];
                return b["left"].asInt() == x && b["top"].asInt() == y && b["width"].asInt() == w &&
                       b["height"].asInt() == h;
            },
            std::chrono::seconds(10));
    };
    EXPECT_TRUE(windowIs(100, 50, 640, 480));
    // This moves only the station's window; WasResized then tells the browser about it. Both
    // position and size change, so a browser that followed only one of them would fail.
    MoveWindow(frame, 20, 30, 700, 500, TRUE);
    browser->GetHost()->WasResized();
    EXPECT_TRUE(windowIs(20, 30, 700, 500));

    // Closing Chromium's window is the station window's close request.
    Json::Value close;
    close["targetId"] = static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->TargetId();
    m_harness.Engine()->Pipe().Send("Target.closeTarget", close);
    // Both are expected once: the frame was asked to close, and the browser is gone. The frame has
    // only counted the request, so it is still there to be destroyed below.
    EXPECT_TRUE(m_harness.PumpUntil([] { return g_closeRequests == 1 && Shared().closed == 1; }));
    DestroyWindow(frame);
}

// The station's main browser fills a view inside its frame window; the identity provider's
// browsers are laid over the frame. Closing Chromium's window of the main browser is the frame's
// close request; closing an overlaid browser's window closes that browser only.
TEST_F(ChromiumEngineTest, OnlyTheMainBrowsersWindowAsksTheStationWindowToClose) {
    // These names differ from the other window test's class, as both tests can run in one process
    // and a repeated name would be refused.
    static const bool registered = [] {
        WNDCLASSA frameClass{};
        frameClass.lpfnWndProc = FrameProc;
        frameClass.lpszClassName = "WmChromiumTestFrame2";
        WNDCLASSA viewClass{};
        // The view does not count WM_CLOSE, so g_closeRequests rises only if the request reaches
        // the frame, even though the main browser sits in the view.
        viewClass.lpfnWndProc = DefWindowProcA;
        viewClass.lpszClassName = "WmChromiumTestView";
        return RegisterClassA(&frameClass) != 0 && RegisterClassA(&viewClass) != 0;
    }();
    ASSERT_TRUE(registered);
    g_closeRequests = 0;
    HWND frame = CreateWindowExA(0, "WmChromiumTestFrame2", "Station", 0, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND view = CreateWindowExA(0, "WmChromiumTestView", "View", WS_CHILD, 0, 0, 640, 480, frame,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame && view);
    // The parent is the only difference between the two browsers: the view makes a main browser,
    // the frame itself an overlaid one.
    auto open = [&](HWND parent) {
        CefWindowInfo info;
        info.SetAsChild(parent, CefRect(0, 0, 640, 480));
        return CefBrowserHost::CreateBrowserSync(info, m_harness.ClientOf(),
                                                 "https://app.test/simple.html",
                                                 CefBrowserSettings(), nullptr, nullptr);
    };
    auto main = open(view);
    auto overlay = open(frame);
    ASSERT_TRUE(main && overlay);
    // Each has a view on the station's side in the window it was made in, which the station
    // shows, hides and places.
    const HWND overlayWindow = overlay->GetHost()->GetWindowHandle();
    EXPECT_EQ(GetParent(main->GetHost()->GetWindowHandle()), view);
    EXPECT_EQ(GetParent(overlayWindow), frame);
    auto closeInChromium = [&](CefRefPtr<CefBrowser> browser) {
        Json::Value close;
        close["targetId"] =
            static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->TargetId();
        m_harness.Engine()->Pipe().Send("Target.closeTarget", close);
    };

    // The overlay goes first, while the main browser is still open. A request counted now could
    // only come from closing the overlay.
    closeInChromium(overlay);
    ASSERT_TRUE(m_harness.PumpUntil([] { return Shared().closed == 1; }));
    CefDoMessageLoopWork();  // a close request would have been posted before the browser closed
    EXPECT_EQ(g_closeRequests, 0);
    // The handle was taken while the browser was still open, so it can be tested after the browser
    // is gone.
    EXPECT_FALSE(IsWindow(overlayWindow));

    closeInChromium(main);
    // Both counts are totals: still one request after two closed browsers, so the overlay added
    // none.
    EXPECT_TRUE(m_harness.PumpUntil([] { return g_closeRequests == 1 && Shared().closed == 2; }));
    DestroyWindow(frame);
}

TEST_F(ChromiumEngineTest, RendererCrashReachesTheTerminationCallbackAndReloadRecovers) {
    auto browser = m_harness.Open("https://app.test/simple.html");
    ASSERT_TRUE(WaitForReport("ready"));
    // Sent without waiting for an answer, since the renderer that should give it is the one being
    // crashed.
    m_harness.Engine()->Pipe().Send("Page.crash", Json::Value(), SessionOf(browser));
    ASSERT_TRUE(m_harness.PumpUntil([] {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        return Shared().terminations == 1;
    }));
    browser->Reload();
    // The reloaded document has its page functions again.
    EXPECT_TRUE(WaitForReport("ready", 2));

    // The browser process itself dying is reported too.
    ::kill(m_harness.Engine()->BrowserPid(), SIGKILL);
    // The second termination in total, after the renderer's. SIGKILL gives the browser no chance
    // to say goodbye, so the engine has to notice the death by itself.
    EXPECT_TRUE(m_harness.PumpUntil([] {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        return Shared().terminations == 2;
    }));
}

// Gathers cookies as "name=value". The test reads the names as soon as the visiting call returns,
// without pumping, so it relies on the visits being finished by then. When no cookie matches, the
// list stays empty.
class CookieCollector : public CefCookieVisitor {
public:
    bool Visit(const CefCookie& cookie, int, int, bool& deleteCookie) override {
        names.push_back(cookie.name.ToString() + "=" + cookie.value.ToString());
        // Visiting can also delete: false keeps the cookie, and returning true asks for the next
        // one.
        deleteCookie = false;
        return true;
    }
    std::vector<std::string> names;
    IMPLEMENT_REFCOUNTING(CookieCollector);
};

TEST_F(ChromiumEngineTest, LocalFilesAreRefused) {
    // mkstemp writes the real name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/wm-local-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "local secret", 12), 12);
    close(fd);
    auto browser = m_harness.Open(std::string("file://") + path);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(m_harness.PumpUntil([] {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        return Shared().loadErrors >= 1;
    }));
    // A refused load counts as an error only. A finished load beside it would mean that some
    // document was delivered after all.
    EXPECT_EQ(Shared().loadEnds, 0);
    Json::Value params, result;
    params["expression"] = "document.documentElement ? document.documentElement.innerText : ''";
    params["returnByValue"] = true;
    // The call itself must succeed: without an answer the text would be empty, and the search for
    // the secret would pass without having looked at the page.
    ASSERT_TRUE(
        m_harness.Engine()->Pipe().Call("Runtime.evaluate", params, SessionOf(browser), &result));
    EXPECT_EQ(result["result"]["value"].asString().find("local secret"), std::string::npos);
    unlink(path);
}

TEST_F(ChromiumEngineTest, CookiesGoThroughTheCookieManagerIntoChromiumsStore) {
    auto browser = m_harness.Open("https://app.test/simple.html");
    ASSERT_TRUE(WaitForReport("ready"));
    auto manager = CefCookieManager::GetGlobalManager(nullptr);
    ASSERT_TRUE(manager);
    CefCookie cookie;
    cookie.name = "station";
    cookie.value = "on";
    cookie.secure = true;
    // No callback is given and nothing is waited for, so the page's script below relies on the
    // cookie being stored once this returns.
    ASSERT_TRUE(manager->SetCookie("https://app.test/", cookie, nullptr));
    // The page sees it...
    browser->GetMainFrame()->ExecuteJavaScript("QXH_Report('cookie', true, document.cookie)", "",
                                               0);
    ASSERT_TRUE(WaitForReport("cookie"));
    EXPECT_EQ(ReportOf("cookie").detail, "station=on");
    // ...the manager lists it for its host only, and deletes it.
    CefRefPtr<CookieCollector> seen = new CookieCollector();
    ASSERT_TRUE(manager->VisitUrlCookies("https://app.test/x", true, seen));
    EXPECT_EQ(seen->names, std::vector<std::string>{"station=on"});
    CefRefPtr<CookieCollector> other = new CookieCollector();
    // The same store asked for another host: the cookie was set without a domain, so api.test must
    // not get it.
    ASSERT_TRUE(manager->VisitUrlCookies("https://api.test/", true, other));
    EXPECT_TRUE(other->names.empty());
    ASSERT_TRUE(manager->DeleteCookies("https://app.test/", "station", nullptr));
    CefRefPtr<CookieCollector> after = new CookieCollector();
    // Visits the whole store, not one address, so an empty list shows that the cookie is gone
    // altogether.
    ASSERT_TRUE(manager->VisitAllCookies(after));
    EXPECT_TRUE(after->names.empty());
}

class ChromiumHangTest : public ChromiumEngineTest {
protected:
    // A tenth of the usual 15 seconds, so that the endless loop is ended well within the wait for
    // the next report.
    std::chrono::milliseconds HangLimit() override { return std::chrono::milliseconds(1500); }
};

TEST_F(ChromiumHangTest, HungPageScriptIsEndedAndThePageGoesOn) {
    auto browser = m_harness.Open("https://app.test/simple.html");
    ASSERT_TRUE(WaitForReport("ready"));
    browser->GetMainFrame()->ExecuteJavaScript("for (;;) {}", "", 0);
    // Sent behind the endless loop: it runs only once the loop was ended.
    browser->GetMainFrame()->ExecuteJavaScript("QXH_Report('alive', true, '')", "", 0);
    EXPECT_TRUE(WaitForReport("alive"));
}

TEST_F(ChromiumEngineTest, StoppingTheEngineEndsTheBrowserAndItsProcesses) {
    auto browser = m_harness.Open("https://app.test/simple.html");
    ASSERT_TRUE(WaitForReport("ready"));
    // Taken before Stop, as the checks after it need the number when the engine may no longer give
    // it.
    const pid_t pid = m_harness.Engine()->BrowserPid();
    ASSERT_GT(pid, 0);
    // Signal 0 is not delivered; it only asks whether the process exists. Without this check, the
    // one after Stop could pass for a process that was never there.
    ASSERT_EQ(::kill(pid, 0), 0);
    m_harness.Stop();
    EXPECT_EQ(Shared().closed, 1);
    errno = 0;
    // A process that has ended but was not yet waited for still answers 0 here. ESRCH therefore
    // shows that the browser was ended and also reaped.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // The browser's process id serves as the group's id, as the browser leads its own group. That
    // way its renderers and other helpers are counted too.
    EXPECT_EQ(chromium_engine::DevToolsPipe::LiveProcessesInGroup(pid), 0)
        << "a process of Chromium's group is still running";
}

TEST_F(ChromiumEngineTest, TheProfileKeepsNoAddressOfAVisitedPageOnceTheEngineEnds) {
    // An authorization code in an address, as the identity provider's redirect carries one.
    auto browser = m_harness.Open("https://app.test/simple.html?code=AUTHCODE4711");
    ASSERT_TRUE(WaitForReport("ready"));
    // Going on to a second page makes the first one a history entry. Both addresses contain 4711,
    // so one search finds either.
    browser->GetMainFrame()->LoadURL("https://app.test/simple.html?next=SECONDPAGE4711");
    ASSERT_TRUE(WaitForReport("ready", 2));
    // The profile folder is searched after the engine has ended, when Chromium has finished
    // writing to it. The plain Stop follows once the search is done.
    m_harness.Stop(true);
    std::vector<std::string> holding;
    std::error_code ec;
    // The error_code forms keep an unreadable folder from throwing out of the test. If the
    // iterator cannot be opened at all, it equals the end and the loop does not run.
    for (auto it = std::filesystem::recursive_directory_iterator(m_harness.UserDataDir(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Read whole and as raw bytes, since the profile holds databases and other binary files in
        // which an address can stand between zero bytes.
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (bytes.find("4711") != std::string::npos) holding.push_back(it->path().string());
    }
    std::string list;
    for (const auto& path : holding) list += path + "\n";
    EXPECT_TRUE(holding.empty()) << list;
    m_harness.Stop();
}

}  // namespace
