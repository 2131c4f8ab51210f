// Screen share of other programs' windows on a private X server: the page's window list holds
// the shareable client windows, and a shared one gets its frame, which follows it until it is
// unmapped (a server that does not answer for a while does not unmap it).

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PageFunctionEngine.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/support/Deadline.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XTestClient.h"
#include "win32/Clock.h"
#include "win32/MessageLoop.h"
#include "win32/OutsideWindows.h"
#include "win32/Window.h"
#include "xdesktop/WindowLayerSource.h"

using namespace page_function_testing;

namespace {

// Points $DISPLAY at the private server and connects its windows to the window layer for the
// test's length.
class XDesktopForTest {
public:
    explicit XDesktopForTest(const std::string& name) {
        if (const char* value = std::getenv("DISPLAY")) m_saved = value;
        setenv("DISPLAY", name.c_str(), 1);
        m_connected = xdesktop::ConnectClientWindowsToWindowLayer();
    }
    ~XDesktopForTest() {
        win32::SetOutsideWindowSource(nullptr);
        if (m_saved)
            setenv("DISPLAY", m_saved->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    bool Connected() const { return m_connected; }

private:
    std::optional<std::string> m_saved;
    bool m_connected = false;
};

class ScreenShareOnX : public PageFunctionEngine {
protected:
    // The page's window list: name by id.
    std::map<double, std::string> WindowList() {
        std::map<double, std::string> listed;
        auto list = Call("QXH_getWindowsOSWindowList").value;
        EXPECT_TRUE(list && list->IsArray());
        for (int i = 0; list && i < list->GetArrayLength(); ++i) {
            auto entry = list->GetValue(i);
            listed[entry->GetValue("id")->GetDoubleValue()] =
                entry->GetValue("name")->GetStringValue().ToString();
        }
        return listed;
    }
};

TEST_F(ScreenShareOnX, TheWindowListHoldsTheShareableClientWindows) {
    VirtualDisplay display(1280, 800);
    if (!display.Available()) GTEST_SKIP() << display.Problem();
    XTestClient client(display.Name());
    ASSERT_TRUE(client.Open());
    XDesktopForTest desktop(display.Name());
    ASSERT_TRUE(desktop.Connected());

    enum class Trait { Plain, Unmapped, Tooltip, StationsOwn, Dialog, Minimised, Maximised };
    struct Case {
        const char* what;
        std::string netName;     // _NET_WM_NAME, UTF-8
        std::string legacyName;  // WM_NAME, Latin-1
        Trait trait;
        std::string listedAs;  // empty: not listed
        XTestClient::WindowId window = 0;
    };
    std::vector<Case> cases = {
        {"the UTF-8 name wins", "Überweisung – Chart", "Chart", Trait::Plain,
         "Überweisung – Chart"},
        {"a Latin-1 name only", "", "Caf\xe9", Trait::Plain, "Café"},
        {"unmapped", "Hidden notes", "", Trait::Unmapped, ""},
        {"untitled", "", "", Trait::Plain, ""},
        {"a dialog of another window", "Print", "", Trait::Dialog, ""},
        {"minimised", "Minimised", "", Trait::Minimised, ""},
        {"the station's own", "Station", "", Trait::StationsOwn, ""},
        {"a tooltip", "Tooltip", "", Trait::Tooltip, ""},
        {"maximised", "Full", "", Trait::Maximised, "Full"},
    };
    for (Case& c : cases) {
        c.window = client.Make(10, 10, 200, 100, c.trait == Trait::Tooltip);
        if (!c.netName.empty()) client.SetNetName(c.window, c.netName);
        if (!c.legacyName.empty()) client.SetLegacyName(c.window, c.legacyName);
        client.SetPid(c.window, c.trait == Trait::StationsOwn ? static_cast<long>(getpid()) : 1);
        if (c.trait == Trait::Dialog) client.SetTransientFor(c.window, cases.front().window);
        if (c.trait == Trait::Minimised) client.SetStates(c.window, {"_NET_WM_STATE_HIDDEN"});
        if (c.trait == Trait::Maximised)
            client.SetStates(c.window,
                             {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
        if (c.trait != Trait::Unmapped) client.Map(c.window);
    }

    const std::map<double, std::string> listed = WindowList();
    for (const Case& c : cases) {
        const auto entry = listed.find(static_cast<double>(c.window));
        if (c.listedAs.empty())
            EXPECT_EQ(entry, listed.end()) << c.what;
        else if (entry == listed.end())
            ADD_FAILURE() << c.what << ": not listed";
        else
            EXPECT_EQ(entry->second, c.listedAs) << c.what;
    }

    // A window manager's client list says which windows are programs' windows: a mapped
    // window it does not name (its own panel, say) is not one.
    client.SetClientList({cases[0].window, cases[2].window});
    std::set<std::string> names;
    for (const auto& [id, name] : WindowList()) names.insert(name);
    EXPECT_EQ(names.count("Überweisung – Chart"), 1u);
    EXPECT_EQ(names.count("Café"), 0u);
}

TEST_F(ScreenShareOnX, ASharedWindowIsFramedUntilItIsUnmapped) {
    VirtualDisplay display(1280, 800);
    if (!display.Available()) GTEST_SKIP() << display.Problem();
    XTestClient client(display.Name());
    ASSERT_TRUE(client.Open());
    XDesktopForTest desktop(display.Name());
    ASSERT_TRUE(desktop.Connected());
    const auto chart = client.Make(100, 100, 800, 600);
    client.SetNetName(chart, "Chart");
    client.Map(chart);

    // The frame's timers tick when the test moves the clock.
    const auto clock = std::make_shared<win32::ManualClock>();
    win32::ScopedClock useClock(clock);
    MainFrame frame(nullptr, station_composition::FrameParts());
    const HWND frameWindow = CreateWindowExA(0, "#32770", "Frame", WS_POPUP, 0, 0, 10, 10, nullptr,
                                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame.SubclassWindow(frameWindow));
    theApp.m_pMainWnd = &frame;
    const auto tick = [&] {
        clock->Advance(ScreenShareBorderMgr::kFollowMs);
        win32::PumpPendingMessages();
    };
    const auto borders = [&] {
        std::vector<std::vector<LONG>> placed;
        for (int slot = 0; slot < 4; ++slot) {
            RECT r{};
            GetWindowRect(frame.GetScreenShareBorderMgr().BorderWindow(slot), &r);
            placed.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
        }
        return placed;
    };
    using Placements = std::vector<std::vector<LONG>>;

    ASSERT_TRUE(
        Call("QXH_startScreenShare", {Bool(false), Bool(true), Dbl(static_cast<double>(chart))})
            .value->GetBoolValue());
    tick();
    EXPECT_EQ(
        borders(),
        (Placements{{94, 94, 812, 6}, {900, 94, 6, 606}, {94, 694, 812, 6}, {94, 94, 6, 606}}));
    EXPECT_EQ(GetWindow(frame.GetScreenShareBorderMgr().BorderWindow(0), GW_OWNER),
              win32::OutsideHandle(static_cast<std::uint32_t>(chart)));

    // It moves: the frame goes with it. Maximised: 12 pixels further in.
    client.MoveResize(chart, 200, 150, 640, 480);
    tick();
    EXPECT_EQ(borders()[0], (std::vector<LONG>{194, 144, 652, 6}));

    // Another client holds the desktop's server for a while: a tick it does not answer says
    // nothing of the window, so the frame stays where it is and the timer runs on; the next
    // answered tick follows the window again (maximised, below).
    client.GrabServer();
    tick();
    EXPECT_EQ(borders()[0], (std::vector<LONG>{194, 144, 652, 6}));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(IsWindowVisible(frame.GetScreenShareBorderMgr().BorderWindow(slot)));
    client.UngrabServer();
    client.MoveResize(chart, 0, 0, 1280, 800);
    client.SetStates(chart, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    // The answer the grab held back may still be owed for a tick or two: the ticks after it
    // try again until one is answered.
    const Placements maximised{
        {6, 6, 1292, 6}, {1268, 6, 6, 806}, {6, 782, 1292, 6}, {6, 6, 6, 806}};
    testing_support::WaitUntil(
        [&] {
            tick();
            return borders() == maximised;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(borders(), maximised);

    // Unmapped: the next tick hides the frame and stops the timer.
    client.Unmap(chart);
    tick();
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FALSE(IsWindowVisible(frame.GetScreenShareBorderMgr().BorderWindow(slot)));
    EXPECT_FALSE(KillTimer(frameWindow, ScreenShareBorderMgr::kFollowTimer));

    frame.StopScreenShare();
    theApp.m_pMainWnd = nullptr;
    frame.UnsubclassWindow();
    DestroyWindow(frameWindow);
}

}  // namespace
