// The Chromium engine's launch: the profile folder, Chromium's command line, and the first
// exchanges on the DevTools pipe before the station makes its first browser.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>

#include "chromium/AppWindow.h"
#include "chromium/AuthExtension.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/NetworkPermissions.h"
#include "chromium/ProfileHistory.h"
#include "win32/ProductRoot.h"
#include "win32/UserInput.h"
#include "win32/Window.h"

namespace chromium_engine {
namespace {

// Chromium reads one --disable-features and one --enable-features switch only, and one list of
// trusted keys: what the extra arguments name joins the lists already in args.
void JoinExtraArguments(std::vector<std::string>& args, const std::vector<std::string>& extras) {
    for (const std::string& extra : extras) {
        bool joined = false;
        for (const std::string list : {"--disable-features=", "--enable-features=",
                                       "--ignore-certificate-errors-spki-list="}) {
            auto own = std::find_if(args.begin(), args.end(), [&](const std::string& arg) {
                return arg.rfind(list, 0) == 0;
            });
            if (extra.rfind(list, 0) == 0 && own != args.end()) {
                *own += "," + extra.substr(list.size());
                joined = true;
            }
        }
        if (!joined) args.push_back(extra);
    }
}

}  // namespace

std::filesystem::path ChromiumEngine::PrepareProfile() {
    // The profile lives in the engine's cache folder when the station names one (so turning
    // the cache off clears it too), else in a folder of its own under the product root.
    std::filesystem::path profile = m_options.userDataDir;
    const CefSettings settings = ActiveSettings();
    const std::string cache = !settings.cache_path.empty() ? settings.cache_path.ToString()
                                                           : settings.root_cache_path.ToString();
    if (profile.empty() && !cache.empty())
        profile = std::filesystem::path(cache) / "chromium-profile";
    if (profile.empty()) profile = win32::ProductRoot() / "engine" / "chromium-profile";
    std::error_code ec;
    std::filesystem::create_directories(profile, ec);
    std::filesystem::permissions(profile, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    m_userDataDir = profile.string();
    ClearBrowsingHistory(profile);
    return profile;
}

std::vector<std::string> ChromiumEngine::LaunchArguments(const std::filesystem::path& profile) {
    std::vector<std::string> args{
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile.string(),
        "--no-first-run",
        "--no-default-browser-check",
        // Nothing reaches out on its own: the station's network is closed, and every request
        // the engine makes should be one the station asked for.
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
        "--disable-default-apps",
        "--disable-breakpad",
        "--password-store=basic",
        "--autoplay-policy=no-user-gesture-required",
        // The network stack runs in Chromium's browser process instead of a process of its own:
        // one process fewer to start beside the first page, and 15 MB less at idle. What it
        // gives up is the stack's restart after a crash of its own (Chromium would end, and the
        // station with it, as after any crash of the browser process); the station's requests
        // are its own pages' and the loopback answers'.
        "--enable-features=NetworkServiceInProcess2",
        // No --process-per-site, though it would spare a renderer (10 MB at idle): the main
        // page and the sign-in header keep a renderer each, as the crash handling tells them
        // apart (the main page's crash reloads the healthcare applications, the header's ends
        // the station).
        // No spare renderer idling for the next site: the station runs a few known pages; no
        // hidden renderer for the omnibox popup, which the station has no use for.
        "--disable-features=Translate,MediaRouter,OptimizationHints,DialMediaRouteProvider,SpareRendererForSitePerProcess,WebUIOmniboxPopup,WebUIOmniboxAimPopup",
    };
    // No extension but the station's own (AuthExtension.h), written beside the profile.
    const std::vector<std::string> extension =
        m_auth->Prepare(profile.parent_path() / "station-extension");
    if (extension.empty()) args.push_back("--disable-extensions");
    args.insert(args.end(), extension.begin(), extension.end());
    if (m_options.loopbackAnswers) {
        m_loopback = std::make_unique<LoopbackAnswers>();
        if (m_loopback->Running())
            args.push_back("--ignore-certificate-errors-spki-list=" +
                           m_loopback->Certificate().SpkiHash());
        else
            Log("WARNING: the loopback answer server did not start; large answers go over the "
                "DevTools pipe.");
    }
    if (::geteuid() == 0) {
        args.push_back("--no-sandbox");
        Log("WARNING: the station runs as root, where Chromium refuses its sandbox: Chromium runs "
            "without it (start the station as an ordinary user to keep the sandbox).");
    }
    if (m_options.headless) {
        // A blank first page rather than the new-tab page: nothing to load before the
        // station's own first page.
        args.insert(args.end(), {"--headless", "--disable-gpu", "--hide-scrollbars", "--mute-audio",
                                 "about:blank"});
        // Without a display nobody sees the pixels: no software GL in the GPU process (a page's
        // WebGL is refused instead of emulated), 10 MB less at idle. With windows the GPU is
        // Chromium's to use as it sees fit.
        args.push_back("--disable-software-rasterizer");
    } else {
        // One app-style window (no tabs, no address bar) for the first browser; the station's
        // main browser takes it over.
        args.push_back("--app=" + AppWindowAddress(0));
        // The desktop groups and names the windows as the product's, not as Chromium's.
        args.push_back(std::string("--class=") + kWindowClass);
        m_windowIcon = KeepProductIcon();
        m_windowInput =
            std::make_unique<xdesktop::ClassInput>(kWindowClass, [] { win32::NoteUserInput(); });
        // Chromium's windows stand over the station's: they follow what the station does with
        // its own.
        m_appWindowList = xdesktop::ClassWindows::Connect(kWindowClass);
        // Chromium shows its first window at once, which the first browser takes: it stays
        // off the desktop until that browser is shown.
        if (m_appWindowList) m_appWindowList->HideOnArrival(AppWindowMarker(0));
        m_windowObserver =
            win32::AddWindowObserver([this](HWND window, win32::WindowChange change) {
                OnStationWindowChanged(window, change);
            });
    }
    JoinExtraArguments(args, m_options.extraArgs);
    HideWarningBar(args);
    return args;
}

void ChromiumEngine::HideWarningBar(std::vector<std::string>& args) {
    // Chromium shows a bar over the page of every window ("You are using an unsupported
    // command-line flag") for these, which the station passes on purpose (the keys it trusts
    // are only those of its own loopback servers, made for this run) and a person at the
    // station can do nothing about. "--test-type" keeps the bar away; the log says why.
    std::string warned;
    for (const std::string& arg : args)
        for (const char* flag : {"--no-sandbox", "--ignore-certificate-errors-spki-list"})
            if (arg == flag || arg.rfind(std::string(flag) + "=", 0) == 0)
                warned += (warned.empty() ? "" : ", ") + std::string(flag);
    if (warned.empty()) return;
    args.push_back("--test-type");
    m_hidesWarningBar = true;
    Log("Chromium's warning bar about its switches (" + warned +
        ") is hidden: the station passes them on purpose, and the log says so instead.");
}

bool ChromiumEngine::PrepareBrowserTarget(std::string* product) {
    // The set-up goes to Chromium in one go, and the station waits once, for the last answer:
    // the browser target takes its commands in order, so no step needs the answer of the one
    // before it (one round trip instead of four, at the head of every start).
    const auto version = std::make_shared<std::promise<Json::Value>>();
    const auto attached = std::make_shared<std::promise<std::string>>();
    m_pipe.Send(
        "Browser.getVersion", Json::Value(), {},
        [version](const Json::Value& result, const std::string&) { version->set_value(result); });
    // Downloads wait in the engine's folder, under their ids, for the client's decision
    // (Downloads.cpp).
    Json::Value downloads;
    downloads["behavior"] = "allowAndName";
    downloads["downloadPath"] = DownloadFolder(m_userDataDir).string();
    downloads["eventsEnabled"] = true;
    m_pipe.Send("Browser.setDownloadBehavior", downloads, {},
                [this](const Json::Value&, const std::string& error) {
                    if (!error.empty())
                        Log("WARNING: Chromium refused the station's download handling: " + error);
                });
    Json::Value attach;
    attach["autoAttach"] = true;
    attach["waitForDebuggerOnStart"] = true;
    attach["flatten"] = true;
    m_pipe.Send(
        "Target.setAutoAttach", attach, {},
        [attached](const Json::Value&, const std::string& error) { attached->set_value(error); });
    RefuseLocalNetworkAccess(m_pipe);
    for (auto& key : m_schemes.Keys())
        if (key.first == "https" && !key.second.empty())
            SetLoopbackAccess(m_pipe, "https://" + key.second, true);
    // The page Chromium opened at start (the app window, or headless its blank page) becomes
    // the first browser's, rather than idling beside it with a renderer of its own.
    Json::Value targets;
    std::string error;
    if (!m_pipe.Call("Target.getTargets", Json::Value(), {}, &targets, &error,
                     std::chrono::seconds(30))) {
        Log("ERROR: Chromium (" + m_options.binary +
            ") did not answer on its DevTools pipe: " + error);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& target : targets["targetInfos"])
            if (target["type"].asString() == "page")
                m_initialTarget = target["targetId"].asString();
    }
    // Chromium answers the attachment once it has attached to the pages already open, which
    // may be after the targets' list: waited for here, within the same bound.
    auto attachAnswer = attached->get_future();
    const std::string attachError =
        attachAnswer.wait_for(std::chrono::seconds(30)) == std::future_status::ready
            ? attachAnswer.get()
            : "no answer";
    if (!attachError.empty()) {
        Log("ERROR: Chromium refused to attach to new pages: " + attachError);
        return false;
    }
    auto versionAnswer = version->get_future();
    if (versionAnswer.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
        *product = versionAnswer.get()["product"].asString();
    return true;
}

bool ChromiumEngine::StartChromium() {
    const std::filesystem::path profile = PrepareProfile();
    const std::vector<std::string> args = LaunchArguments(profile);
    const std::string logPath = (profile.parent_path() / "chromium.log").string();
    if (!m_pipe.Start(
            m_options.binary, args, logPath,
            [this](const std::string& method, const Json::Value& params,
                   const std::string& sessionId) { OnEvent(method, params, sessionId); },
            [this] { OnPipeClosed(); })) {
        Log("ERROR: Chromium could not be started from " + m_options.binary + ".");
        return false;
    }
    std::string product;
    if (!PrepareBrowserTarget(&product)) {
        m_pipe.Stop();
        return false;
    }
    Log("Engine starting (Chromium " + product + ", " +
        (m_options.headless ? "headless" : "with windows") + ", pid " +
        std::to_string(m_pipe.Pid()) + "; profile " + profile.string() + ").");
    return true;
}

}  // namespace chromium_engine
