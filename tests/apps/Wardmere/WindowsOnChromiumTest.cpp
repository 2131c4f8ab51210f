// The real program on Chromium with windows, on a private X server: what a person's desktop
// sees of the station (every window an app window of the product's class, titled by its page,
// with the product's icon), what its close buttons do and that what the station hides leaves the
// desktop.

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/apps/Wardmere/SessionOnChromium.h"
#include "tests/support/Deadline.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XTestClient.h"
#include "tests/support/XWindows.h"
#include "xdesktop/WindowIcon.h"

namespace station_chromium {

namespace {

std::string Describe(const std::vector<x_windows::TopLevel>& windows) {
    std::ostringstream text;
    for (const auto& w : windows)
        text << std::hex << w.id << std::dec << " class=" << w.windowClass << " title=\"" << w.title
             << "\" icon=" << w.icon.size() << (w.shown ? " shown" : " hidden") << "\n";
    return text.str();
}

class WindowsOnChromium : public SessionOnChromium {
protected:
    void SetUp() override {
        if (!display.Available()) GTEST_SKIP() << display.Problem();
        SessionOnChromium::SetUp();
        if (IsSkipped()) return;
        for (auto& [name, value] : environment)
            if (name == "DISPLAY") value = display.Name();
        ASSERT_TRUE(desktop.Open());
        std::ifstream png(WM_PRODUCT_ICON, std::ios::binary);
        productIcon = xdesktop::IconFromPng(
            std::string(std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()));
        ASSERT_FALSE(productIcon.empty());
        // The person signs in, not the page by itself.
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
            << "window.stationObserver = '" << observer.Origin() << "';\n";
    }
    std::string ArtifactFolder() const override { return "WindowsOnChromium"; }

    std::vector<x_windows::TopLevel> Shown() {
        std::vector<x_windows::TopLevel> shown;
        for (const auto& window : desktop.Windows())
            if (window.shown) shown.push_back(window);
        return shown;
    }
    // Waits (bounded) until the shown windows satisfy the condition.
    bool WaitForWindows(const std::function<bool(const std::vector<x_windows::TopLevel>&)>& done,
                        std::chrono::seconds bound = std::chrono::seconds(30)) {
        return testing_support::WaitUntil([&] { return done(Shown()); }, bound,
                                          testing_support::Sleep, std::chrono::milliseconds(50));
    }

    // Whether every shown window is an app window of the product, with its icon.
    bool AllOfTheProduct(const std::vector<x_windows::TopLevel>& shown) const {
        return !shown.empty() &&
               std::all_of(shown.begin(), shown.end(), [&](const x_windows::TopLevel& w) {
                   return w.windowClass == "Wardmere" && w.icon == productIcon;
               });
    }
    // The titles of Chromium's pages.
    std::set<std::string> PageTitles() {
        std::set<std::string> titles;
        for (const auto& target : devtools_port::Targets(devtools_port::FindPort(root)))
            if (target["type"].asString() == "page") titles.insert(target["title"].asString());
        return titles;
    }
    // What a person does on the sign-in page: click its button.
    bool ClickSignIn() {
        return RunInPage(AppOrigin() + "/index.html#!/signinIdp",
                         "(function () { var b = document.querySelector('button');"
                         " if (b) b.click(); return !!b; })()");
    }

    VirtualDisplay display;
    x_windows::Server desktop{display.Name()};
    xdesktop::Icon productIcon;
};

TEST_F(WindowsOnChromium, AppWindowsOfTheProductAndWhatTheirCloseButtonsDo) {
    using loopback::IdentityAndFleetPeer;
    peer.ShowSignInPage(true);
    auto station = StartStation();
    ASSERT_TRUE(ClickSignIn()) << observer.Text() << Log();

    // The provider's page in a window of its own, beside the station's: each an app window of
    // the product's class with the product's icon, titled as its page is.
    const auto isProvider = [](const x_windows::TopLevel& w) {
        return w.title == IdentityAndFleetPeer::kSignInPageTitle;
    };
    ASSERT_TRUE(WaitForWindows([&](const auto& shown) {
        return std::any_of(shown.begin(), shown.end(), isProvider) && AllOfTheProduct(shown);
    })) << Describe(Shown())
        << Log();
    const auto titles = PageTitles();
    for (const auto& window : Shown()) {
        EXPECT_TRUE(titles.count(window.title)) << window.title << "\n" << Describe(Shown());
        EXPECT_EQ(window.title.find("Chromium"), std::string::npos) << window.title;
    }

    // Its close button closes that browser only: the station and its other windows stay.
    const auto before = Shown();
    const unsigned long provider = std::find_if(before.begin(), before.end(), isProvider)->id;
    desktop.RequestClose(provider);
    ASSERT_TRUE(WaitForWindows([&](const auto& shown) {
        return std::none_of(shown.begin(), shown.end(), isProvider);
    })) << Describe(Shown());
    EXPECT_EQ(Shown().size(), before.size() - 1) << Describe(Shown());
    int status = 0;
    EXPECT_EQ(waitpid(station->pid, &status, WNOHANG), 0) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "Closing the main window."), 0) << Log();

    // Signed in the second time round; the robot list as a person sees it.
    peer.ShowSignInPage(false);
    ASSERT_TRUE(ClickSignIn()) << observer.Text() << Log();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    Screenshot("1-robot-list");

    // The main window follows its page's title; its close button runs the station's close
    // sequence, which ends the station.
    const std::string title = "Wardmere - robots";
    ASSERT_TRUE(
        RunInPage(AppOrigin() + "/index.html#!/robots", "document.title = '" + title + "'; true"));
    const auto isMain = [&](const x_windows::TopLevel& w) { return w.title == title; };
    ASSERT_TRUE(WaitForWindows([&](const auto& shown) {
        return std::any_of(shown.begin(), shown.end(), isMain) && AllOfTheProduct(shown);
    })) << Describe(Shown());
    // Signed in, the station hides its sign-in browsers: their windows leave the desktop (kept,
    // not closed) and the main window alone is shown.
    EXPECT_TRUE(WaitForWindows([&](const auto& shown) {
        return shown.size() == 1 && isMain(shown.front());
    })) << Describe(desktop.Windows());
    // The header is the front end's page (the main one was retitled above).
    const auto all = desktop.Windows();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const x_windows::TopLevel& w) {
        return !w.shown && w.title == "Wardmere (sample front end)";
    })) << Describe(all);
    const auto windows = Shown();
    desktop.RequestClose(std::find_if(windows.begin(), windows.end(), isMain)->id);
    EXPECT_EQ(station_process::ExitCode(station->Wait()), 0) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "Closing the main window."), 1) << Log();
}

std::string Describe(const std::vector<x_windows::Client>& clients) {
    std::ostringstream text;
    for (const auto& c : clients) {
        text << std::hex << c.id << std::dec << " class=" << c.windowClass << " title=\"" << c.title
             << "\" " << c.width << "x" << c.height << "+" << c.x << "+" << c.y
             << " frame=" << c.left << "," << c.right << "," << c.top << "," << c.bottom
             << (c.shown ? " shown" : " unmapped");
        for (const auto& state : c.states) text << " " << state;
        text << "\n";
    }
    return text.str();
}

// On a desktop with a window manager (Debian's openbox), as a person has it: one window to
// use at each step, the main window on the screen with its title bar, maximised through the
// window manager, and brought back from the task bar by a second start.
TEST_F(WindowsOnChromium, WithAWindowManagerOneWindowOnTheScreenThatASecondStartBringsBack) {
    if (!display.StartWindowManager()) GTEST_SKIP() << display.Problem();
    const auto [screenWidth, screenHeight] = desktop.ScreenSize();
    const auto visible = [&] {
        std::vector<x_windows::Client> shown;
        for (const auto& c : desktop.Clients())
            if (c.shown && !c.Has("_NET_WM_STATE_HIDDEN") && c.windowClass == "Wardmere")
                shown.push_back(c);
        return shown;
    };
    const auto waitFor = [&](const std::function<bool(const std::vector<x_windows::Client>&)>& ok) {
        return testing_support::WaitUntil([&] { return ok(visible()); }, std::chrono::seconds(30),
                                          testing_support::Sleep, std::chrono::milliseconds(100));
    };
    const auto onScreen = [&](const x_windows::Client& c) {
        return c.top > 0 && c.y - c.top >= 0 && c.x - c.left >= 0 &&
               c.x + c.width + c.right <= screenWidth && c.y + c.height + c.bottom <= screenHeight;
    };
    peer.ShowSignInPage(false);
    auto station = StartStation();

    // Start: one sign-in window, on the screen.
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }));
    EXPECT_TRUE(waitFor([&](const auto& shown) {
        return shown.size() == 1 && onScreen(shown.front());
    })) << Describe(desktop.Clients());

    // Signed in: the main window alone, maximised by the window manager, frame and title bar
    // on the screen.
    ASSERT_TRUE(ClickSignIn()) << observer.Text() << Log();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    const auto isMain = [&](const std::vector<x_windows::Client>& shown) {
        return shown.size() == 1 && onScreen(shown.front()) &&
               shown.front().Has("_NET_WM_STATE_MAXIMIZED_VERT") &&
               shown.front().Has("_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    ASSERT_TRUE(waitFor(isMain)) << Describe(desktop.Clients()) << Log();
    const unsigned long main = visible().front().id;

    // Minimised, then a second start: the main window comes back.
    desktop.Minimise(main);
    ASSERT_TRUE(waitFor([](const auto& shown) { return shown.empty(); }))
        << Describe(desktop.Clients());
    auto second = StartStation();
    EXPECT_EQ(station_process::ExitCode(second->Wait()), 0) << Log();
    EXPECT_TRUE(waitFor([&](const auto& shown) {
        return isMain(shown) && shown.front().id == main;
    })) << Describe(desktop.Clients())
        << Log();

    // Signed out and in again: the robot list comes back in the same main window.
    const auto click = [](const std::string& text) {
        return "(function () { var b = Array.prototype.filter.call("
               "document.querySelectorAll('button'), function (b) { return b.textContent === '" +
               text + "'; })[0]; if (b) b.click(); return !!b; })()";
    };
    ASSERT_TRUE(RunInPage(AppOrigin() + "/index.html#!/robots", click("Sign out")))
        << observer.Text();
    const auto signingInAgain = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunInPage(AppOrigin() + "/index.html#!/signedOut", click("Sign in")))
        << observer.Text() << Log();
    ASSERT_TRUE(observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "robots" && r.at > signingInAgain;
    })) << observer.Text()
        << Log();
    EXPECT_TRUE(waitFor([&](const auto& shown) {
        return isMain(shown) && shown.front().id == main;
    })) << Describe(desktop.Clients());

    desktop.RequestClose(main);
    EXPECT_EQ(station_process::ExitCode(station->Wait()), 0) << Log();
}

// Another X client makes and destroys windows as fast as the server takes them while the page
// lists the windows it could share: every list call is answered (an empty list is an answer),
// and the page still answers afterwards, and the station ends when closed. For a longer run:
// WARDMERE_WINDOW_CHURN_CALLS (20 by default) and WARDMERE_WINDOW_CHURN_SECONDS (the least time,
// none by default); WARDMERE_WINDOW_CHURN_WM=1 runs it under a window manager and
// WARDMERE_WINDOW_CHURN_SIGNED_IN=1 from the signed-in page.
TEST_F(WindowsOnChromium, ListingWindowsWhileAnotherClientChurnsThemAnswersEveryCall) {
    const char* callsText = std::getenv("WARDMERE_WINDOW_CHURN_CALLS");
    const char* secondsText = std::getenv("WARDMERE_WINDOW_CHURN_SECONDS");
    const int calls = callsText ? std::atoi(callsText) : 20;
    const auto least = std::chrono::seconds(secondsText ? std::atoi(secondsText) : 0);
    if (std::getenv("WARDMERE_WINDOW_CHURN_WM") && !display.StartWindowManager())
        GTEST_SKIP() << display.Problem();
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }));
    std::string page = AppOrigin() + "/index.html";
    if (std::getenv("WARDMERE_WINDOW_CHURN_SIGNED_IN")) {
        peer.ShowSignInPage(false);
        ASSERT_TRUE(ClickSignIn()) << observer.Text() << Log();
        ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
            << observer.Text() << Log();
        page = AppOrigin() + "/index.html#!/robots";
    }
    ASSERT_TRUE(RunInPage(page, "typeof QXH_getWindowsOSWindowList === 'function'")) << Log();

    std::atomic<bool> stop{false};
    std::atomic<long> churned{0};
    std::thread churn([&] {
        XTestClient other(display.Name());
        if (!other.Open()) return;
        while (!stop) {
            other.Churn(50);
            churned += 50;
        }
    });
    // Ten calls one after the other in each run, as a page's script makes them, each timed by
    // the page; an exception is no answer.
    const int kPerRun = 10;
    const std::string listing =
        "(function () { var r = []; for (var i = 0; i < " + std::to_string(kPerRun) +
        "; ++i) { var t = performance.now(); try { var l = QXH_getWindowsOSWindowList();"
        " r.push({n: Array.isArray(l) ? l.length : -1, ms: performance.now() - t});"
        " } catch (e) { r.push({error: String(e.message)}); } } return JSON.stringify(r); })()";
    const int port = devtools_port::FindPort(root);
    std::string target;
    for (const auto& t : devtools_port::Targets(port))
        if (t["type"].asString() == "page" && t["url"].asString().rfind(page, 0) == 0)
            target = t["id"].asString();
    ASSERT_FALSE(target.empty());
    Json::Value params;
    params["expression"] = listing;
    params["returnByValue"] = true;
    const auto started = std::chrono::steady_clock::now();
    int answered = 0, lists = 0;
    double slowest = 0;
    std::vector<std::string> failures;
    for (int i = 0; i < calls || std::chrono::steady_clock::now() - started < least; i += kPerRun) {
        const Json::Value result = devtools_port::Call(port, target, "Runtime.evaluate", params);
        Json::Value answers;
        if (!Json::Reader().parse(result["result"]["value"].asString(), answers) ||
            !answers.isArray()) {
            failures.push_back("calls from " + std::to_string(i) + ": no answer");
            break;  // a page that no longer answers answers no later call either
        }
        for (const Json::Value& answer : answers) {
            if (answer.isMember("error")) {
                failures.push_back(answer["error"].asString());
                continue;
            }
            ++answered;
            if (answer["n"].asInt() > 0) ++lists;
            slowest = std::max(slowest, answer["ms"].asDouble());
        }
    }
    stop = true;
    churn.join();
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << Log();
    // Answered by their bodies, not by the station's bound on a lost answer.
    EXPECT_EQ(station_process::CountOf(Log(), "gave no answer within"), 0) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "ERROR: page function"), 0) << Log();
    EXPECT_GT(churned.load(), 0);
    std::printf(
        "%d list calls answered (%d not empty, the slowest in %.0f ms) in %lld s while "
        "another client made and destroyed %ld windows\n",
        answered, lists, slowest,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count()),
        churned.load());
    // The page answers afterwards, its own script and a page function alike.
    EXPECT_TRUE(RunInPage(page, "1 + 1 === 2"));
    EXPECT_TRUE(RunInPage(page, "Array.isArray(QXH_getWindowsOSWindowList())")) << Log();
    CloseWithAshcombe(*station);
}

}  // namespace

}  // namespace station_chromium
