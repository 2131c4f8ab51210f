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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/apps/Wardmere/SessionOnChromium.h"
#include "tests/apps/Wardmere/WindowsOnChromium.h"
#include "tests/support/Deadline.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XTestClient.h"
#include "tests/support/XWindows.h"
#include "xdesktop/WindowIcon.h"

namespace station_chromium {

namespace {

using namespace windows_on_chromium;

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
    // Chromium's list of pages may answer late, or with a title not yet updated, on a loaded
    // machine: each window's title is one of its pages' within the bound.
    const auto titledByPages = [&] {
        const auto titles = PageTitles();
        const auto shown = Shown();
        return std::all_of(shown.begin(), shown.end(),
                           [&](const auto& window) { return titles.count(window.title) > 0; });
    };
    EXPECT_TRUE(testing_support::WaitUntil(titledByPages, std::chrono::seconds(20),
                                           testing_support::Sleep, std::chrono::milliseconds(100)))
        << Describe(Shown());
    for (const auto& window : Shown())
        EXPECT_EQ(window.title.find("Chromium"), std::string::npos) << window.title;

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

// What the page a person sees asks for as a new window (window.open with no features, a link
// aimed at a new window, a blank window it writes into, a javascript: address) shows on the
// desktop as an app window of the product, never as a window with tabs and an address bar, once
// its page is there (or at the station's bound), titled by its page or as the product, never by
// the address Chromium opened it with; past the station's limit of 8, the popups it refuses
// never stay.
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
    // The sign-in page, as a person has it: the main window's page, hidden before the sign-in,
    // has the same address.
    const int port = devtools_port::FindPort(root);
    std::string page;
    Json::Value visibility;
    visibility["expression"] = "document.visibilityState";
    visibility["returnByValue"] = true;
    for (const auto& target : devtools_port::Targets(port))
        if (target["type"].asString() == "page" &&
            target["url"].asString().rfind(AppOrigin() + "/index.html", 0) == 0 &&
            devtools_port::Call(port, target["id"].asString(), "Runtime.evaluate",
                                visibility)["result"]["value"] == "visible")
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
    EXPECT_TRUE(WaitForWindows([&](const auto&) {
        const auto shown = popups();
        return std::any_of(shown.begin(), shown.end(),
                           [](const auto& w) { return w.title == "written"; }) &&
               std::none_of(shown.begin(), shown.end(), [](const auto& w) {
                   return w.title.empty() || w.title.find("station-window-") != std::string::npos;
               });
    })) << Describe(desktop.Windows());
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
    // between, and no other window shows meanwhile: a look at the desktop after each change of
    // its clients would see it.
    const unsigned long signIn = visible().empty() ? 0 : visible().front().id;
    DesktopLooks looks(display.Name());
    std::size_t since = 0;
    // The looks end before any of the steps may end the test.
    const bool clicked = ClickSignIn();
    const bool signedIn =
        clicked && observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; });
    const auto isMain = [&](const std::vector<x_windows::Client>& shown) {
        return shown.size() == 1 && onScreen(shown.front()) &&
               shown.front().Has("_NET_WM_STATE_MAXIMIZED_VERT") &&
               shown.front().Has("_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    const bool mainShown = signedIn && waitFor(isMain);
    looks.Stop();
    ASSERT_TRUE(clicked) << observer.Text() << Log();
    ASSERT_TRUE(signedIn) << observer.Text() << Log();
    ASSERT_TRUE(mainShown) << Describe(desktop.Clients()) << Log();
    const unsigned long main = visible().front().id;
    EXPECT_EQ(OnlyTheStepsWindows(looks, since, signIn, main), "") << Log();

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

// As an ordinary user (with Chromium's sandbox on), with the sample environment of run.sh and a
// window manager: each step (the start, the sign-in, the sign-out, a second sign-in) leaves one
// window on the screen, its own (the step's window before it stays until the new one has drawn
// its page, and none other shows meanwhile), and the screen shows its page at the top of it,
// never Chromium's warning bar about the switches the station starts it with. Run as root, the
// test starts the environment and the station as the user "nobody".
TEST_F(WindowsOnChromium, AsAnOrdinaryUserEachStepShowsOneWindowWithItsPageAndNoWarningBar) {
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
    DesktopLooks looks(display.Name());
    std::size_t since = 0;
    auto station = start(WARDMERE_EXE, {}, env, {});

    // What a person does in the window they see, and the page that shows then.
    const std::string origin = "https://station.sample/index.html#!/";
    const auto click = [&](const std::string& page, const std::string& text) {
        return RunInShownPage(origin + page,
                              "(function () { var b = Array.prototype.filter.call("
                              "document.querySelectorAll('button'), function (b) {"
                              " return b.textContent === '" +
                                  text + "'; })[0]; if (b) b.click(); return !!b; })()");
    };
    unsigned long before = 0;
    // A step whose page another window shows (the first sign-in's) ends once that window alone
    // is left: the one before gives way only once the new one is on the screen.
    const auto step = [&](const std::string& name, const std::string& page,
                          const std::string& state, bool newWindow) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(RunInShownPage(
            origin + page, "document.getElementById('state').textContent === '" + state + "'"))
            << Log();
        unsigned long window = 0;
        EXPECT_TRUE(testing_support::WaitUntil(
            [&] {
                window = TheOneShownWindow();
                return window != 0 && (window != before) == newWindow;
            },
            30s, testing_support::Sleep, 100ms))
            << Describe(desktop.Clients());
        EXPECT_EQ(OverThePage(window, name), "");
        EXPECT_EQ(OnlyTheStepsWindows(looks, since, before, window), "");
        return before = window;
    };
    const unsigned long signIn = step("1-start", "signinIdp", "Ready to sign in", true);
    ASSERT_TRUE(click("signinIdp", "Sign in")) << Log();
    const unsigned long main = step("2-signed-in", "robots", "Robots", true);
    EXPECT_NE(main, signIn);
    ASSERT_TRUE(click("robots", "Sign out")) << Log();
    EXPECT_EQ(step("3-signed-out", "signedOut", "Signed out", false), main);
    ASSERT_TRUE(click("signedOut", "Sign in")) << Log();
    EXPECT_EQ(step("4-signed-in-again", "robots", "Robots", false), main);
    EXPECT_EQ(station_process::CountOf(Log(), "Chromium runs without it"), 0) << Log();

    desktop.RequestClose(TheOneShownWindow());
    EXPECT_EQ(station_process::ExitCode(station->Wait()), 0) << Log();
    ::kill(sample->pid, SIGTERM);
    EXPECT_EQ(station_process::ExitCode(sample->Wait()), 0);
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

// Another program's window shared from the page gets its frame, which follows it: a stretch in
// which the desktop's server answers nobody (another client holds it) does not end that, and
// the window's unmapping still does.
TEST_F(WindowsOnChromium, TheFrameOfASharedWindowOutlastsAServerThatDoesNotAnswer) {
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }));
    XTestClient other(display.Name());
    ASSERT_TRUE(other.Open());
    const auto chart = other.Make(100, 100, 400, 300);
    other.SetNetName(chart, "Chart");
    other.Map(chart);
    const std::string page = AppOrigin() + "/index.html";
    ASSERT_TRUE(RunInPage(page,
                          "QXH_getWindowsOSWindowList().some(function (w) {"
                          " return w.name === 'Chart'; })"))
        << Log();
    ASSERT_TRUE(RunInPage(
        page, "QXH_startScreenShare(false, true, " + std::to_string(chart) + ") === true"))
        << Log();

    const std::string stays = "The desktop did not say where the shared window is";
    const std::string stops = "The shared window is gone or hidden: its frame stops following it.";
    other.GrabServer();
    const bool unanswered = station_process::WaitForLog(root, stays);
    other.UngrabServer();
    ASSERT_TRUE(unanswered) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), stops), 0) << Log();
    // The page's list answers again once the server does.
    EXPECT_TRUE(RunInPage(page,
                          "QXH_getWindowsOSWindowList().some(function (w) {"
                          " return w.name === 'Chart'; })"))
        << Log();

    other.Unmap(chart);
    EXPECT_TRUE(station_process::WaitForLog(root, stops)) << Log();
    CloseWithAshcombe(*station);
}

}  // namespace

}  // namespace station_chromium
