// The real program on Chromium with windows, on a private X server: what a person's desktop
// sees of the station (every window an app window of the product's class, titled by its page,
// with the product's icon), what its close buttons do, that a person's input in them counts, and
// that what the station hides leaves the desktop.

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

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
        text << std::hex << w.id << std::dec << " class=" << w.instance << "/" << w.windowClass
             << " title=\"" << w.title << "\" icon=" << w.icon.size()
             << (w.shown ? " shown" : " hidden") << "\n";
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
    // A person's input in the window is the station's activity (nothing before was a person's:
    // the test clicked through the pages by script).
    EXPECT_EQ(station_process::CountOf(Log(), "The person's first input"), 0);
    XTestClient person(display.Name());
    ASSERT_TRUE(person.Open());
    person.MovePointer(300, 200);
    person.PressKey(38);
    EXPECT_TRUE(station_process::WaitForLog(root, "The person's first input since the station"))
        << Log();
    const auto windows = Shown();
    desktop.RequestClose(std::find_if(windows.begin(), windows.end(), isMain)->id);
    EXPECT_EQ(station_process::ExitCode(station->Wait()), 0) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "Closing the main window."), 1) << Log();
}

// What a page asks for as a new window (window.open with no features, a link aimed at a new
// window, a blank window it writes into, a javascript: address) shows on the desktop as an app
// window of the product, never as a window with tabs and an address bar; past the station's
// limit of 8, the popups it refuses never stay.
TEST_F(WindowsOnChromium, PopupsTheStationKeepsAreAppWindowsAndRefusedOnesNeverStay) {
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }))
        << Log();
    ASSERT_TRUE(WaitForWindows([](const auto& shown) { return shown.size() == 1; }))
        << Describe(Shown());
    const unsigned long signIn = Shown().front().id;
    const auto popups = [&] {
        std::vector<x_windows::TopLevel> others;
        for (const auto& window : Shown())
            if (window.id != signIn) others.push_back(window);
        return others;
    };
    const auto appWindowsOnly = [](const std::vector<x_windows::TopLevel>& windows) {
        return std::all_of(windows.begin(), windows.end(), [](const x_windows::TopLevel& w) {
            return w.windowClass == "Wardmere" &&
                   w.instance.find("station-window-") != std::string::npos;
        });
    };
    const int port = devtools_port::FindPort(root);
    std::string page;
    for (const auto& target : devtools_port::Targets(port))
        if (target["type"].asString() == "page" &&
            target["url"].asString().rfind(AppOrigin() + "/index.html", 0) == 0)
            page = target["id"].asString();
    ASSERT_FALSE(page.empty());
    const auto asPerson = [&](const std::string& script) {
        Json::Value params;
        params["expression"] = script + "; true";
        params["userGesture"] = true;
        devtools_port::Call(port, page, "Runtime.evaluate", params);
    };
    const std::string other = observer.Origin() + "/other.html";
    for (const std::string& script :
         {"window.open('" + other + "')",
          "var a = document.createElement('a'); a.href = '" + other +
              "?linked'; a.target = '_blank'; document.body.appendChild(a); a.click()",
          std::string("var w = window.open(''); w.document.write('<title>written</title>');"
                      "w.document.close()"),
          std::string("window.open('javascript:document.title = \"scripted\"')")})
        asPerson(script);
    ASSERT_TRUE(WaitForWindows([&](const auto&) { return popups().size() == 4; }))
        << Describe(desktop.Windows()) << Log();
    EXPECT_TRUE(appWindowsOnly(Shown())) << Describe(Shown());
    // Twice as many again: four more are kept, the others are refused and closed.
    for (int i = 0; i < 8; ++i) asPerson("window.open('')");
    EXPECT_EQ(station_process::CountOf(Log(), "Popup refused: 8 popups are open already"), 4)
        << Log();
    EXPECT_TRUE(WaitForWindows([&](const auto&) { return popups().size() == 8; }))
        << Describe(desktop.Windows());
    EXPECT_TRUE(appWindowsOnly(Shown())) << Describe(Shown());
    EXPECT_EQ(station_process::CountOf(Log(), "in a tabbed window"), 0) << Log();
    EXPECT_EQ(station_process::ExitCode(station_process::RunAshcombe(environment)), 0);
    EXPECT_EQ(station_process::ExitCode(station->Wait()), 0) << Log();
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

}  // namespace

}  // namespace station_chromium
