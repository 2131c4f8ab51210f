// With windows, Chromium's app window of each browser stands over the station window it belongs
// to and follows what the station does with that window afterwards: hidden, shown again, moved.
// Runs on a private X server; skipped when Chromium or Xvfb is not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ChromiumHarness.h"
#include "chromium/AppWindow.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XWindows.h"
#include "win32/Window.h"

using namespace chromium_harness;

namespace {

class ChromiumStationWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Harness::ChromiumInstalled())
            GTEST_SKIP() << "Chromium is not installed (" << chromium_engine::kChromiumBinary
                         << "); scripts/deps.sh installs it.";
        if (!m_display.Available()) GTEST_SKIP() << m_display.Problem();
        ASSERT_TRUE(m_desktop.Open());
        m_harness.display = m_display.Name();
        ASSERT_TRUE(m_harness.Start());
    }
    void TearDown() override { m_harness.Stop(); }

    // The titles of the product's windows the X server shows.
    std::vector<std::string> ShownTitles() {
        std::vector<std::string> titles;
        for (const auto& window : m_desktop.Windows())
            if (window.shown && window.windowClass == chromium_engine::kWindowClass)
                titles.push_back(window.title);
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    bool Shown(const std::vector<std::string>& titles) {
        return m_harness.PumpUntil([&] { return ShownTitles() == titles; });
    }
    std::string Describe() {
        std::ostringstream text;
        for (const auto& window : m_desktop.Windows())
            text << window.windowClass << " \"" << window.title << "\""
                 << (window.shown ? " shown\n" : " hidden\n");
        return text.str();
    }
    // Waits until Chromium's window of the browser has the bounds.
    bool PlacedAt(CefRefPtr<CefBrowser> browser, int x, int y, int w, int h) {
        return m_harness.PumpUntil([&] {
            Json::Value params, result;
            params["targetId"] =
                static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->TargetId();
            if (!m_harness.Engine()->Pipe().Call("Browser.getWindowForTarget", params, {}, &result))
                return false;
            const Json::Value& b = result["bounds"];
            return b["left"].asInt() == x && b["top"].asInt() == y && b["width"].asInt() == w &&
                   b["height"].asInt() == h;
        });
    }

    VirtualDisplay m_display;
    x_windows::Server m_desktop{m_display.Name()};
    Harness m_harness;
};

// The station's frame with two browsers laid over it, as the sign-in window has its page and the
// identity provider's header: the header's view is hidden once sign-in is done, and the frame
// itself is hidden, shown and moved.
TEST_F(ChromiumStationWindowsTest, AppWindowsFollowTheStationWindowShownHiddenAndMoved) {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "WmStationWindowsTestFrame";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND frame = CreateWindowExA(0, "WmStationWindowsTestFrame", "Station", WS_VISIBLE, 100, 50,
                                 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    auto open = [&](const std::string& title) {
        CefWindowInfo info;
        info.SetAsChild(frame, CefRect(0, 0, 640, 480));
        auto browser = CefBrowserHost::CreateBrowserSync(info, m_harness.ClientOf(),
                                                         "https://app.test/simple.html",
                                                         CefBrowserSettings(), nullptr, nullptr);
        // Its page, not the blank document a new target starts with.
        EXPECT_TRUE(browser && m_harness.PumpUntil([&] {
            return m_harness
                .Evaluate(browser,
                          "location.pathname == '/simple.html' && document.readyState == "
                          "'complete' && !!(document.title = '" +
                              title + "')")
                .asBool();
        }));
        return browser;
    };
    auto page = open("page");      // Chromium's first window
    auto header = open("header");  // one more app window
    ASSERT_TRUE(page && header);
    EXPECT_TRUE(Shown({"header", "page"})) << Describe();
    EXPECT_TRUE(PlacedAt(page, 100, 50, 640, 480));

    ShowWindow(header->GetHost()->GetWindowHandle(), SW_HIDE);
    EXPECT_TRUE(Shown({"page"})) << Describe();

    ShowWindow(frame, SW_HIDE);
    EXPECT_TRUE(Shown({})) << Describe();
    // Moved while hidden, it comes back where the station window is now; the view the station
    // still hides stays hidden.
    MoveWindow(frame, 20, 30, 700, 500, TRUE);
    ShowWindow(frame, SW_SHOW);
    EXPECT_TRUE(Shown({"page"})) << Describe();
    EXPECT_TRUE(PlacedAt(page, 20, 30, 700, 500));

    MoveWindow(frame, 60, 40, 720, 520, TRUE);
    EXPECT_TRUE(PlacedAt(page, 60, 40, 720, 520));
    ShowWindow(header->GetHost()->GetWindowHandle(), SW_SHOW);
    EXPECT_TRUE(Shown({"header", "page"})) << Describe();
    EXPECT_TRUE(PlacedAt(header, 60, 40, 720, 520));

    // What the engine layer's callers say directly is followed the same way.
    page->GetHost()->WasHidden(true);
    EXPECT_TRUE(Shown({"header"})) << Describe();
    page->GetHost()->WasHidden(false);
    EXPECT_TRUE(Shown({"header", "page"})) << Describe();
    DestroyWindow(frame);
}

}  // namespace
