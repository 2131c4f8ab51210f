#pragma once
// The real program on Chromium with windows, on a private X server: the fixture of the checks of
// what a person's desktop sees of the station and of closing it there.

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// With a window manager: the station's windows a person has on the screen (shown, not
// minimised), looked at after every change of the desktop's clients by a thread and a connection
// of their own, from construction until Stop. Each look is the windows shown then.
class DesktopLooks {
public:
    struct Window {
        unsigned long id = 0;
        std::string title;
    };
    using Look = std::vector<Window>;

    explicit DesktopLooks(const std::string& display) : m_stop(::eventfd(0, EFD_CLOEXEC)) {
        m_thread = std::thread([this, display] {
            x_windows::Server look(display);
            look.WatchClients();
            do {
                Look shown;
                for (const auto& c : look.Clients())
                    if (c.shown && !c.Has("_NET_WM_STATE_HIDDEN") && c.windowClass == "Wardmere")
                        shown.push_back({c.id, c.title});
                std::lock_guard lock(m_mutex);
                m_looks.push_back(std::move(shown));
            } while (look.WaitForClientChange(m_stop));
        });
    }
    ~DesktopLooks() { Stop(); }
    void Stop() {
        if (!m_thread.joinable()) return;
        const std::uint64_t one = 1;
        if (::write(m_stop, &one, sizeof one) != sizeof one) std::perror("eventfd");
        m_thread.join();
        ::close(m_stop);
    }
    // The looks after the first `count` of them.
    std::vector<Look> Since(std::size_t count) {
        std::lock_guard lock(m_mutex);
        return {m_looks.begin() + static_cast<long>(std::min(count, m_looks.size())),
                m_looks.end()};
    }
    // One line per look that differs from the one before it.
    static std::string Describe(const std::vector<Look>& looks) {
        std::ostringstream text;
        std::string last;
        for (const Look& look : looks) {
            std::ostringstream line;
            line << "[";
            for (const Window& w : look)
                line << " " << std::hex << w.id << std::dec << " \"" << w.title << "\"";
            line << " ]\n";
            if (line.str() != last) text << line.str();
            last = line.str();
        }
        return text.str();
    }

private:
    std::mutex m_mutex;
    std::vector<Look> m_looks;
    const int m_stop;
    std::thread m_thread;
};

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
    // Runs the expression, until it gives true (bounded), in the page a person sees whose
    // address starts with the prefix: the hidden main window may hold the same address.
    bool RunInShownPage(const std::string& prefix, const std::string& expression) {
        return RunInPage(prefix, "document.visibilityState === 'visible' && (" + expression + ")");
    }
    // What a person does on the sign-in page: click its button.
    bool ClickSignIn() {
        return RunInShownPage(AppOrigin() + "/index.html#!/signinIdp",
                              "(function () { var b = document.querySelector('button');"
                              " if (b) b.click(); return !!b; })()");
    }

    // What the screen shows at the top of the window: the sample front end's own background,
    // which the page's padding leaves there, or anything standing over the page (Chromium's
    // warning bar about its switches: 40 pixels and more of its own colours and text). Waited
    // for (bounded) while a window just shown draws its page. Empty when the page is at the top;
    // else what was there instead, the rows kept as the step's artefact (a PPM picture).
    std::string OverThePage(unsigned long window, const std::string& step) {
        constexpr std::uint32_t kPageBackground = 0xf4f6f8;  // tests/support/frontend/index.html
        constexpr int kRows = 8;
        std::vector<std::uint32_t> rows;
        int width = 0;
        const auto pageAtTheTop = [&] {
            rows = desktop.TopRows(window, kRows, &width);
            return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](std::uint32_t p) {
                return p == kPageBackground;
            });
        };
        if (testing_support::WaitUntil(pageAtTheTop, std::chrono::seconds(15),
                                       testing_support::Sleep, std::chrono::milliseconds(100)))
            return {};
        const auto kept = desktop.TopRows(window, 64, &width);
        fs::create_directories(artifacts);
        std::ofstream picture(artifacts / (step + "-top.ppm"), std::ios::binary);
        picture << "P6\n" << width << " " << (width ? kept.size() / width : 0) << "\n255\n";
        for (const std::uint32_t p : kept)
            picture << static_cast<char>(p >> 16) << static_cast<char>(p >> 8)
                    << static_cast<char>(p);
        std::set<std::uint32_t> colours(rows.begin(), rows.end());
        std::ostringstream text;
        text << step << ": the top " << kRows << " rows of window " << std::hex << window
             << " show " << colours.size() << " colours:";
        for (const std::uint32_t c : colours) text << " " << c;
        text << " (" << (artifacts / (step + "-top.ppm")).string() << ")";
        return text.str();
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

    // The looks at the desktop since `since` (moved past them): the window of the step before
    // and the step's own only, never none once a window was there, none titled by the address
    // its window was opened with. Empty when so; else what was seen.
    static std::string OnlyTheStepsWindows(DesktopLooks& looks, std::size_t& since,
                                           unsigned long before, unsigned long now) {
        const auto seen = looks.Since(since);
        since += seen.size();
        bool someWindow = before != 0;
        std::string wrong;
        for (const auto& look : seen) {
            if (look.empty() && someWindow) wrong = "a look with no window";
            for (const auto& w : look) {
                if (w.id != before && w.id != now) wrong = "another window";
                if (w.title.find("station-window-") != std::string::npos)
                    wrong = "a window titled by its opening address";
            }
            someWindow = someWindow || !look.empty();
        }
        return wrong.empty() ? wrong : wrong + " among the looks:\n" + DesktopLooks::Describe(seen);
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
