// The real program on Chromium with windows, on a private X server: what a person's desktop
// sees of the station (every window an app window of the product's class, titled by its page,
// with the product's icon), what its close buttons do, that a person's input in them counts, and
// that what the station hides leaves the desktop.

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

    // With a window manager: the station's windows a person sees, and the one shown.
    std::vector<unsigned long> ShownWindows() {
        std::vector<unsigned long> shown;
        for (const auto& c : desktop.Clients())
            if (c.shown && c.windowClass == "Wardmere") shown.push_back(c.id);
        return shown;
    }
    unsigned long TheOneShownWindow() {
        unsigned long found = 0;
        testing_support::WaitUntil(
            [&] {
                const auto shown = ShownWindows();
                found = shown.size() == 1 ? shown.front() : 0;
                return found != 0;
            },
            30s, testing_support::Sleep, 100ms);
        return found;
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

    // Start: one sign-in window, on the screen, titled by its page (not by the address Chromium
    // opened it with).
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }));
    EXPECT_TRUE(waitFor([&](const auto& shown) {
        return shown.size() == 1 && onScreen(shown.front()) &&
               shown.front().title == "Wardmere (sample front end)";
    })) << Describe(desktop.Clients());

    // Signed in: the main window alone, maximised by the window manager, frame and title bar
    // on the screen. The sign-in window gives way to it without leaving the desktop empty in
    // between, which a look at the desktop every few milliseconds would see.
    std::atomic<bool> signedIn{false};
    std::atomic<int> emptyLooks{0};
    std::thread looker([&, name = display.Name()] {
        x_windows::Server look(name);
        while (!signedIn) {
            bool any = false;
            for (const auto& c : look.Clients())
                any = any ||
                      (c.shown && !c.Has("_NET_WM_STATE_HIDDEN") && c.windowClass == "Wardmere");
            if (!any) ++emptyLooks;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_TRUE(ClickSignIn()) << observer.Text() << Log();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    const auto isMain = [&](const std::vector<x_windows::Client>& shown) {
        return shown.size() == 1 && onScreen(shown.front()) &&
               shown.front().Has("_NET_WM_STATE_MAXIMIZED_VERT") &&
               shown.front().Has("_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    const bool mainShown = waitFor(isMain);
    signedIn = true;
    looker.join();
    ASSERT_TRUE(mainShown) << Describe(desktop.Clients()) << Log();
    EXPECT_EQ(emptyLooks, 0) << Log();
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

// As an ordinary user (with Chromium's sandbox on), with the sample environment of run.sh: every
// window of the station shows its page alone, none carries Chromium's warning bar about the
// switches the station starts it with (a page's viewport then fills its window, which the bar
// would shorten). Run as root, the test starts the environment and the station as the user
// "nobody".
TEST_F(WindowsOnChromium, AsAnOrdinaryUserNoWindowCarriesChromiumsWarningBar) {
    if (!display.StartWindowManager()) GTEST_SKIP() << display.Problem();
    std::vector<std::string> asUser;  // the command that runs a program as the ordinary user
    const fs::path home = root / "home";
    fs::create_directories(home);
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("nobody");
        if (!user) GTEST_SKIP() << "no user \"nobody\" to run the station as";
        for (const auto& entry : fs::recursive_directory_iterator(root))
            ASSERT_EQ(::lchown(entry.path().c_str(), user->pw_uid, user->pw_gid), 0);
        ASSERT_EQ(::chown(root.c_str(), user->pw_uid, user->pw_gid), 0);
        asUser = {"--reuid=" + std::to_string(user->pw_uid),
                  "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--"};
    }
    const auto start = [&](const std::string& exe, std::vector<std::string> args,
                           const station_process::Environment& env, const std::string& output) {
        if (asUser.empty())
            return std::make_unique<station_process::RunningStation>(exe, args, env, output);
        args.insert(args.begin(), exe);
        args.insert(args.begin(), asUser.begin(), asUser.end());
        return std::make_unique<station_process::RunningStation>("/usr/bin/setpriv", args, env,
                                                                 output);
    };
    const station_process::Environment common = {{"HOME", home.string()},
                                                 {"XDG_RUNTIME_DIR", home.string()},
                                                 {"WARDMERE_ROOT", root.string()}};
    const fs::path ready = fs::temp_directory_path() / (root.filename().string() + "-sample.txt");
    auto sample = start(SAMPLE_ENVIRONMENT_EXE, {root.string()}, common, ready.string());
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return testing_support::ReadFile(ready).find("ready") != std::string::npos; }, 30s,
        testing_support::Sleep, 100ms))
        << testing_support::ReadFile(ready);
    fs::remove(ready);
    const auto configured = [&](const char* name) {
        std::string text = testing_support::ReadFile(root / "config" / name);
        return text.substr(0, text.find('\n'));
    };
    station_process::Environment env = common;
    env.insert(env.end(), {{"WARDMERE_ENGINE", "chromium"},
                           {"DISPLAY", display.Name()},
                           {"WARDMERE_SIP_REGISTRAR", configured("sample-sip-registrar")},
                           {"WARDMERE_CHROMIUM_FLAGS",
                            configured("sample-chromium-flags") + " --remote-debugging-port=0"}});
    auto station = start(WARDMERE_EXE, {}, env, {});

    // The window shown at each step: the sign-in page, then the main window with the robot list
    // after the person signed in.
    const std::string origin = "https://station.sample";
    // What of the page's window is not the page: Chromium's warning bar would be (56 pixels).
    const auto barHeight = [&](const std::string& page) {
        int height = -1;
        testing_support::WaitUntil(
            [&] {
                const int port = devtools_port::FindPort(root);
                for (const auto& target : devtools_port::Targets(port)) {
                    if (target["type"].asString() != "page" ||
                        target["url"].asString().rfind(origin + page, 0) != 0)
                        continue;
                    Json::Value params;
                    params["expression"] = "outerHeight - innerHeight";
                    params["returnByValue"] = true;
                    const Json::Value value =
                        devtools_port::Call(port, target["id"].asString(), "Runtime.evaluate",
                                            params)["result"]["value"];
                    if (value.isInt()) height = value.asInt();
                }
                return height >= 0;
            },
            30s, testing_support::Sleep, 200ms);
        return height;
    };
    ASSERT_TRUE(RunInPage(origin + "/index.html#!/signinIdp",
                          "document.getElementById('state').textContent === 'Ready to sign in'"))
        << Log();
    ASSERT_NE(TheOneShownWindow(), 0ul) << Describe(desktop.Clients());
    EXPECT_EQ(barHeight("/index.html#!/signinIdp"), 0) << Log();
    ASSERT_TRUE(RunInPage(origin + "/index.html#!/signinIdp",
                          "(function () { var b = document.querySelector('button');"
                          " if (b) b.click(); return !!b; })()"))
        << Log();
    ASSERT_TRUE(RunInPage(origin + "/index.html#!/robots",
                          "document.getElementById('state').textContent === 'Robots'"))
        << Log();
    ASSERT_NE(TheOneShownWindow(), 0ul) << Describe(desktop.Clients());
    EXPECT_EQ(barHeight("/index.html#!/robots"), 0) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "Chromium runs without it"), 0) << Log();
    desktop.RequestClose(TheOneShownWindow());
    EXPECT_EQ(station_process::ExitCode(station->Wait()), 0) << Log();
    ::kill(sample->pid, SIGTERM);
    EXPECT_EQ(station_process::ExitCode(sample->Wait()), 0);
}

// Closing the station on a desktop with a window manager, as a person or the close-all tool does
// it: whatever the page does, the station exits with 0 and nothing of it is left running, all
// within 10 s of the close.
class ClosingTheStation : public WindowsOnChromium {
protected:
    void SetUp() override {
        WindowsOnChromium::SetUp();
        if (IsSkipped()) return;
        if (!display.StartWindowManager()) GTEST_SKIP() << display.Problem();
    }
    void ExpectEverythingEnds(station_process::RunningStation& station,
                              std::chrono::steady_clock::time_point closed) {
        EXPECT_EQ(station_process::ExitCode(station.Wait(10s)), 0) << Log();
        EXPECT_TRUE(testing_support::WaitUntil(
            [&] { return ProcessesUnder(root).empty(); },
            std::chrono::duration_cast<std::chrono::milliseconds>(closed + 10s -
                                                                  std::chrono::steady_clock::now()),
            testing_support::Sleep, 100ms))
            << ::testing::PrintToString(ProcessesUnder(root));
        const std::string log = Log();
        EXPECT_EQ(station_process::CountOf(log, "ERROR: Chromium ended"), 0) << log;
    }
};

TEST_F(ClosingTheStation, TheSignInWindowsCloseButtonBeforeTheSignInEndsTheStation) {
    peer.ShowSignInPage(false);
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }));
    const unsigned long signIn = TheOneShownWindow();
    ASSERT_NE(signIn, 0ul) << Describe(desktop.Clients()) << Log();
    const auto closed = std::chrono::steady_clock::now();
    desktop.RequestClose(signIn);
    ExpectEverythingEnds(*station, closed);
    EXPECT_EQ(station_process::CountOf(Log(), "Closing the main window."), 1) << Log();
}

// During a session: the robot hears the session end too.
enum class Close { kWindowAfterAClick, kWindowUntouched, kAshcombe };
struct SessionClose {
    const char* name;  // the test's name
    const char* what;
    Close close;
    bool pageAnswers;  // the page ends the session and closes when asked
    const char* how;   // what the station's log says of the close
};

void PrintTo(const SessionClose& c, std::ostream* out) {
    *out << c.what;
}

class ClosingInASession : public ClosingTheStation,
                          public ::testing::WithParamInterface<SessionClose> {
protected:
    // A person's click in the main page (a real input event, as Chromium gets it from the
    // desktop): the page has been used, so Chromium lets it hold a close.
    bool ClickInPage() {
        const int port = devtools_port::FindPort(root);
        for (const auto& target : devtools_port::Targets(port)) {
            if (target["type"].asString() != "page" ||
                target["url"].asString().rfind(AppOrigin() + "/index.html#!/robots", 0) != 0)
                continue;
            for (const char* type : {"mousePressed", "mouseReleased"}) {
                Json::Value event;
                event["type"] = type;
                event["x"] = 300;
                event["y"] = 10;
                event["button"] = "left";
                event["clickCount"] = 1;
                if (devtools_port::Call(port, target["id"].asString(), "Input.dispatchMouseEvent",
                                        event)
                        .isNull())
                    return false;
            }
            return true;
        }
        return false;
    }
};

TEST_P(ClosingInASession, EndsTheSessionAndTheStation) {
    const SessionClose& c = GetParam();
    SCOPED_TRACE(c.what);
    std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
        << "window.stationObserver = '" << observer.Origin()
        << "';\nwindow.stationAutoSignIn = true;\nwindow.stationAutoSession = '" << kRobot
        << "';\nwindow.stationIgnoresClose = " << (c.pageAnswers ? "false" : "true") << ";\n";
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    ASSERT_TRUE(observer.Release("connect"));
    ASSERT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s)) << Log();
    ASSERT_TRUE(Call("setConnectedRobotFriendlyName")) << observer.Text() << Log();
    const unsigned long main = TheOneShownWindow();
    ASSERT_NE(main, 0ul) << Describe(desktop.Clients()) << Log();
    if (c.close == Close::kWindowAfterAClick) {
        ASSERT_TRUE(ClickInPage()) << Log();
    }

    const auto closed = std::chrono::steady_clock::now();
    if (c.close == Close::kAshcombe) {
        EXPECT_EQ(station_process::ExitCode(station_process::RunAshcombe(environment)), 0) << Log();
    } else {
        desktop.RequestClose(main);
    }
    EXPECT_TRUE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", 10s))
        << ::testing::PrintToString(registrar->Events()) << Log();
    ExpectEverythingEnds(*station, closed);
    const std::string log = Log();
    EXPECT_EQ(station_process::CountOf(log, c.how), 1) << log;
    // What is still sent to the page after its window went is dropped with one line, not a
    // line at each of the session's ticks.
    EXPECT_LE(station_process::CountOf(log, "process message"), 1) << log;
    if (c.pageAnswers && c.close == Close::kWindowAfterAClick) {
        EXPECT_TRUE(Event("/app/closed")) << observer.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ClosingInASession,
    ::testing::Values(
        // Chromium lets a page that was used hold its close: the page is asked and answers.
        SessionClose{"WindowInUse", "the window's close button, a page in use",
                     Close::kWindowAfterAClick, true,
                     "its page stays, and the station window's close sequence decides"},
        // A page nobody touched goes with its window: the station ends the session itself.
        SessionClose{"WindowUntouched", "the window's close button, a page never touched",
                     Close::kWindowUntouched, true,
                     "the page is gone; the station ends the session and closes"},
        // The page does not answer: the station ends the session after its wait.
        SessionClose{"AshcombeSilentPage", "the close-all tool, a page that does not answer",
                     Close::kAshcombe, false,
                     "the page did not end the session in time; the station ends the session"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace station_chromium
