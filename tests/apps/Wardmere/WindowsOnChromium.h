#pragma once
// The real program on Chromium with windows, on a private X server: the fixture of the checks of
// what a person's desktop sees of the station and of closing it there.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/apps/Wardmere/SessionOnChromium.h"
#include "tests/support/Deadline.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XWindows.h"
#include "xdesktop/WindowIcon.h"

namespace station_chromium::windows_on_chromium {

inline std::string Describe(const std::vector<x_windows::TopLevel>& windows) {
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

inline std::string Describe(const std::vector<x_windows::Client>& clients) {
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

}  // namespace station_chromium::windows_on_chromium
