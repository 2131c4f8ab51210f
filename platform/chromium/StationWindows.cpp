// Browsers with windows: Chromium's app windows placed over the station's and following them.

#include "chromium/ChromiumEngine.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>

#include "cef/BrowserWindow.h"
#include "chromium/AppWindow.h"
#include "win32/Window.h"

namespace chromium_engine {

CefRefPtr<ChromiumBrowser> ChromiumEngine::OpenAppWindow(CefRefPtr<CefClient> client,
                                                         CefRefPtr<CefDictionaryValue> extraInfo,
                                                         const std::string& url) {
    std::set<std::string> before;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& page : m_attachedPages) before.insert(page.first);
    }
    const std::string logPath =
        (std::filesystem::path(m_userDataDir).parent_path() / "chromium.log").string();
    auto args = AppWindowArguments(m_userDataDir, AppWindowAddress(++m_appWindows));
    // Chromium shows the window at once, before the station has placed it (or while it keeps it
    // hidden): it stays off the desktop until PlaceWindow shows it.
    if (m_appWindowList) m_appWindowList->HideOnArrival(AppWindowMarker(m_appWindows));
    if (::geteuid() == 0) args.push_back("--no-sandbox");  // as Chromium itself was started
    // Chromium shows its warning bar about the switches it runs with on each window a later
    // start hands it, unless that start's own switches keep it away as the first start's do.
    if (m_hidesWarningBar) args.push_back("--test-type");
    std::string targetId;
    if (RunHandOver(m_options.binary, args, logPath, std::chrono::seconds(10))) {
        // The new window's page attaches like one the station opened.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_attachedCv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& page : m_attachedPages)
                if (!before.count(page.first)) targetId = page.first;
            return !targetId.empty();
        });
    }
    if (targetId.empty()) {
        Log("WARNING: Chromium opened no app window; the window opens as an ordinary one.");
        return nullptr;
    }
    return AdoptTarget(targetId, client, extraInfo, url);
}

void ChromiumEngine::PlaceWindow(CefRefPtr<ChromiumBrowser> browser,
                                 const CefWindowInfo& windowInfo, int appWindow) {
    // A browser in a station window takes that window's place; otherwise the bounds asked for.
    browser->SetParentWindow(windowInfo.parent_window);
    browser->SetWindow(cef_engine::CreateBrowserWindow(windowInfo, browser->GetIdentifier()));
    if (m_appWindowList) {
        if (appWindow >= 0) {
            browser->SetAppMarker(AppWindowMarker(appWindow));
            browser->SetAppWindow(
                m_appWindowList->WaitForFirst(AppWindowMarker(appWindow), std::chrono::seconds(5)));
        }
        if (!browser->AppWindow())
            Log("WARNING: the X window of browser " + std::to_string(browser->GetIdentifier()) +
                " is not known; hiding it minimises it instead.");
    }

    if (CefWindowHandle top = windowInfo.parent_window) {
        while (CefWindowHandle up = GetParent(top)) top = up;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int>& placed = m_windowBrowsers[top];
        std::erase_if(placed, [this](int id) { return !m_browsers.Find(id); });
        placed.push_back(browser->GetIdentifier());
    }
    // One the station keeps hidden for now is not shown on the desktop either; an app window
    // came withdrawn and is shown now, placed.
    const CefWindowHandle view = browser->GetWindowHandle();
    if (m_appWindowList && view && !IsWindowVisible(view))
        browser->ShowAppWindow(false);
    else if (m_appWindowList && browser->AppWindow())
        browser->ShowAppWindow(true);  // once its page has loaded
    else if (windowInfo.parent_window)
        browser->FollowParent();
    if (!windowInfo.parent_window && windowInfo.bounds.width > 0 && windowInfo.bounds.height > 0)
        browser->SetWindowBounds(windowInfo.bounds, ChromiumBrowser::WindowState::kNormal);
}

void ChromiumEngine::OnStationWindowChanged(CefWindowHandle window, win32::WindowChange change) {
    if (m_stopping) return;
    const bool placed = change != win32::WindowChange::Shown &&
                        change != win32::WindowChange::Hidden && !GetParent(window);
    for (const CefRefPtr<ChromiumBrowser>& browser : m_browsers.All()) {
        const CefWindowHandle view = browser->GetWindowHandle();
        if (!view || browser->Closed() || browser->Closing()) continue;
        bool holds = false;
        for (CefWindowHandle up = view; up && !holds; up = GetParent(up)) holds = up == window;
        if (!holds) continue;
        const bool shown = IsWindowVisible(view) != FALSE;
        if (shown == browser->AppWindowHidden())
            browser->ShowAppWindow(shown);
        else if (shown && placed)
            browser->FollowParent();
    }
}

namespace {
// A page that is shown draws its next frame at once, and a window manager shows its window
// within moments, a few seconds on a machine short of time; a window that does neither is not
// waited for longer than this (the window it takes over from stays on the screen meanwhile).
constexpr auto kFirstFrameBound = std::chrono::milliseconds(10000);
constexpr auto kHideDelay = std::chrono::milliseconds(100);
}  // namespace

void ChromiumEngine::ShowingAppWindow(CefRefPtr<ChromiumBrowser> browser) {
    {
        std::lock_guard<std::mutex> lock(m_showMutex);
        ++m_showing;
    }
    const auto shown = std::make_shared<std::atomic<bool>>(false);
    ChromiumEngine* engine = this;
    const auto drawn = [engine, shown] {
        if (shown->exchange(true)) return;
        std::vector<CefRefPtr<ChromiumBrowser>> hides;
        {
            std::lock_guard<std::mutex> lock(engine->m_showMutex);
            if (--engine->m_showing == 0) hides.swap(engine->m_hidesAfterShow);
        }
        for (auto& hidden : hides) engine->HideAppWindow(hidden);
    };
    // Given the station window's place and size first, then shown, then its state (maximised,
    // which a window manager applies to a shown window only): the desktop never sees it at
    // Chromium's own size. (Shown before its page named it, the window list has named it as the
    // product rather than by the address it was opened with.)
    RECT rect{};
    const CefWindowHandle parent = browser->ParentWindow();
    const bool placed = parent && IsWindow(parent) && GetWindowRect(parent, &rect);
    const auto show = [engine, browser, drawn] {
        xdesktop::ClassWindows* windows = engine->AppWindows();
        if (!windows || browser->AppWindowHidden() || browser->Closed()) return drawn();
        windows->SetShown(browser->AppWindow(), true);
        browser->FollowParent();
        // Drawn, and on the screen: a window manager shows the window's frame a while after
        // the map, which may be after the page has drawn.
        const auto both = std::make_shared<std::atomic<int>>(2);
        const auto oneOfTwo = [both, drawn] {
            if (--*both == 0) drawn();
        };
        windows->WhenViewable(browser->AppWindow(), oneOfTwo);
        Json::Value frame;
        frame["expression"] =
            "new Promise(function (r) { requestAnimationFrame(function () {"
            " requestAnimationFrame(function () { r(true); }); }); })";
        frame["awaitPromise"] = true;
        if (!engine->Pipe().Send(
                "Runtime.evaluate", frame, browser->SessionId(),
                [oneOfTwo](const Json::Value&, const std::string&) { oneOfTwo(); }))
            oneOfTwo();
        engine->Post(TID_UI, drawn, kFirstFrameBound);
    };
    if (!placed) return show();
    browser->SetWindowBounds(
        CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
        ChromiumBrowser::WindowState::kNormal, show);
}

void ChromiumEngine::HideAppWindow(CefRefPtr<ChromiumBrowser> browser) {
    // A moment later: the station may show the window that takes its place in the same turn,
    // or show this one again (its frame window is hidden and shown around a resize).
    Post(
        TID_UI,
        [this, browser] {
            {
                std::lock_guard<std::mutex> lock(m_showMutex);
                if (m_showing > 0) return m_hidesAfterShow.push_back(browser);
            }
            xdesktop::ClassWindows* windows = AppWindows();
            if (windows && browser->AppWindowHidden() && !m_stopping)
                windows->SetShown(browser->AppWindow(), false);
        },
        kHideDelay);
}

CefWindowHandle ChromiumEngine::StationWindowOf(CefRefPtr<ChromiumBrowser> browser) {
    CefWindowHandle top = browser->ParentWindow();
    if (!top || !IsWindow(top)) return nullptr;
    while (CefWindowHandle up = GetParent(top)) top = up;
    std::vector<int> placed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto owner = m_windowBrowsers.find(top);
        if (owner == m_windowBrowsers.end()) return nullptr;
        placed = owner->second;
    }
    // The main browser stands for the main window; while the station keeps it hidden (before
    // the sign-in), the window a person sees of it is the next one, the sign-in page.
    for (const int id : placed) {
        if (id == browser->GetIdentifier()) return top;
        const CefRefPtr<ChromiumBrowser> before = m_browsers.Find(id);
        if (before && !before->Closed() && !before->Closing() && !before->AppWindowHidden())
            return nullptr;
    }
    return nullptr;
}

}  // namespace chromium_engine
