/*
 * Answers the page's requests about the window, displays, theme and memory, with the work split
 * between the renderer and browser processes. The ExecuteInRendererProcess methods run in the
 * renderer: some answer there, others send a message and may wait for a text reply that they turn
 * into a V8 value. The functions in the unnamed namespace are the browser side: they read the
 * call's items, act on the station frame or services, and reply where the page needs an answer.
 * AddWindowBrowserBodies ties each of them to its page function's name, and must run before they
 * can be reached. The base memory figure is kept on the browser side and compared in the renderer.
 */
#include "apps/Wardmere/PageFunctions/WindowFunctions.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "Cindral/ShellExecuteUtils.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/DisplayUtils.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/EngineBodies.h"
#include "apps/Wardmere/PageFunctions/RendererMemoryBase.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "mfc/Wnd.h"
#include "os/Text.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "win32/Monitor.h"
#include "win32/Process.h"
#include "win32/ProcessMemory.h"

CefRefPtr<CefV8Value> QXH_getDefaultThemeId::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const std::string reply = WaitForReply(frame, nullptr, std::string());
    // The second name in each pair is the key that GetDefaultThemeId writes into its JSON, so a
    // key renamed there must be renamed here too.
    return ObjectFromJsonReply(
        reply, JsonMemberType::Int,
        {{"themeId", "uiType"}, {"themeVariantId", "isAlternativeInterface"}});
}

// Answered wholly in the renderer. The DPI is refreshed first so that the scale read is the
// current one; a scale of 1.25 gives 125, and the cast drops any fraction of a percent.
CefRefPtr<CefV8Value> QXH_getMonitorDPIZoom::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    DpiManager& dpi = DpiManager::GetInstance();
    dpi.RefreshDpi();
    return CefV8Value::CreateInt(static_cast<int>(dpi.m_scale.Get() * 100));
}

CefRefPtr<CefV8Value> QXH_getNumberOfDisplays::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    WaitForReply(frame, nullptr, std::string());
    std::vector<DISPLAY_DEVICEA> others;
    if (!DisplayUtils::EnumerateDisplays(nullptr, nullptr, &others, nullptr))
        return CefV8Value::CreateInt(1);
    // The list is taken to leave out one display, which the 1 adds back: two entries give 3. When
    // the enumeration fails the answer is 1, as if there were a single display.
    return CefV8Value::CreateInt(1 + static_cast<int>(others.size()));
}

// Measures whichever process calls it, so it gives the renderer's figure only when called in the
// renderer. The division is whole-number: 215,900,000 bytes gives 215.
int RendererWorkingSetMB() {
    PROCESS_MEMORY_COUNTERS counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return -1;
    return static_cast<int>(counters.WorkingSetSize / 1000000);
}

CefRefPtr<CefV8Value> QXH_measureBaseRendererMemoryUsage::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    // A reading that failed is no base: the reference stays unmeasured (nothing is ever too
    // high against it) rather than 0 (any renderer of 200 MB would then be "too high").
    const int megabytes = RendererWorkingSetMB();
    if (megabytes < 0) {
        QX_LOG("%s", "Base renderer memory usage not measured: the reading failed.");
        return nullptr;
    }
    // The browser body MeasureBaseRendererMemoryUsage reads the figure from index 0. The message
    // is sent without waiting, and the page gets no value back.
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetInt(0, megabytes);
    SendAsynchMessageToBrowserProcess(frame, list);
    return nullptr;
}

// Fetches the base figure from the browser side and does the comparison here, since only this
// process can read its own working set with RendererWorkingSetMB.
CefRefPtr<CefV8Value> QXH_isRendererMemoryUsageTooHigh::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    const int currentMB = RendererWorkingSetMB();
    // Without an answer the reference counts as not measured ("-1"), so nothing is too high.
    const std::string reply = WaitForReply(frame, nullptr, Row()->initialReply);
    int baseMB = 0;
    std::istringstream(reply) >> baseMB;  // an unreadable reply reads 0
    // A negative base means there is nothing to compare with, so the answer is false whatever the
    // current usage.
    if (baseMB < 0) return CefV8Value::CreateBool(false);
    QX_LOG("Renderer memory usage: Base=%dMB, Current=%dMB", baseMB, currentMB);
    // The growth must exceed the allowance: with a base of 150 MB, 350 is still accepted and 351
    // is too high. A failed current reading is -1, which can never exceed a base of 0 or more, so
    // it also answers false.
    const bool tooHigh = baseMB + kAllowedGrowthMB < currentMB;
    if (tooHigh)
        QX_LOG("Renderer memory usage is too high (usage is higher than base usage by > %dMB).",
               kAllowedGrowthMB);
    return CefV8Value::CreateBool(tooHigh);
}

namespace {
using engine_bodies::HasItems;

// The main frame is created hidden; the page shows it once its first page has loaded.
void ShowMainFrame(StationServices& services) {
    StationFrame* frame = services.GetStationFrame();
    if (!frame) return;
    RECT window;
    frame->FrameWindow().GetWindowRect(&window);
    // The size is set again unchanged and SWP_NOMOVE makes the 0, 0 position ignored. The null
    // insert-after handle equals HWND_TOP, and as SWP_NOZORDER is not given the frame also goes to
    // the top of the Z order.
    frame->FrameWindow().SetWindowPos(nullptr, 0, 0, window.right - window.left,
                                      window.bottom - window.top, SWP_NOMOVE);
    // The browser is fitted to the frame while the frame is still to be shown, so the page has its
    // size before anyone sees it.
    frame->ResizeBrowserWindow();
    QX_LOG("%s", "Showing main window...");
    bool maximized = false;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "WindowMaximized",
                        &maximized, false, 16);
    if (maximized)
        frame->MaximizeWindow(true, false, false);
    else
        frame->FrameWindow().ShowWindow(SW_SHOW);
    // Paints any invalid area at once instead of leaving it until the message queue is empty.
    frame->FrameWindow().UpdateWindow();
}

// False means there is no handler or it has no window yet; ShowBrowser then leaves the main frame
// as it is. The result of ShowWindow is not used because it tells whether the window was visible
// before, not whether the call worked.
bool ShowBrowserWindow(CefRefPtr<VixaCefSimpleHandler> handler) {
    HWND window = handler ? handler->GetBrowserWindowHandle() : nullptr;
    if (!window) return false;
    ShowWindow(window, SW_SHOW);
    return true;
}

// Takes exactly two items: which browser to show (1 main, 2 identity provider's header) and
// whether the provider's page is to be loaded. The second item matters only for kind 2.
void ShowBrowser(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!items || items->GetSize() != 2) return;
    const int kind = items->GetInt(0);
    // The test itself shows the browser window; the frame is considered only if that window
    // exists.
    if (kind == 1 && ShowBrowserWindow(services.GetMainBrowserHandler())) {
        // While the identity provider's header page is up, the frame waits for it.
        CefRefPtr<VixaCefSimpleHandler> header = services.GetIdpHeaderBrowserHandler();
        if (!header || !header->GetMainFrame()) ShowMainFrame(services);
    } else if (kind == 2) {
        // A sign-in that loads the provider's page shows the header with that page (the
        // identity-provider manager lays both out): the window the person began it from stays
        // until then.
        const bool load = items->GetBool(1);
        CefRefPtr<VixaCefSimpleHandler> header = services.GetIdpHeaderBrowserHandler();
        // With load set, the header window only has to exist and is not shown here. Without load
        // it is shown at once, and the main frame follows.
        if (load ? header && header->GetBrowserWindowHandle() : ShowBrowserWindow(header)) {
            if (std::shared_ptr<IdpOauthManager> manager = services.GetIdpOauthManager())
                manager->ShowIdpBrowserWithTimer(true, load);
            ShowMainFrame(services);
        }
    }
    // Reached for every kind, even when nothing was shown, so the frame is always marked for a
    // full repaint with its background erased.
    if (StationFrame* frame = services.GetStationFrame())
        frame->FrameWindow().InvalidateRect(nullptr, TRUE);
}

void AltInterface(PageFunction&, StationServices& services) {
    if (StationFrame* frame = services.GetStationFrame()) frame->View().SetAlternateInterface(true);
}

// Leaves the alternate interface, then, if dual video is on and the auxiliary video tab exists,
// applies the dual video mode again through that tab. The page is told last to select the same
// tab, with setActiveAdvancedControlTab(1).
void NormalInterface(PageFunction&, StationServices& services) {
    StationFrame* frame = services.GetStationFrame();
    if (!frame) return;
    StationView& view = frame->View();
    if (view.GetAlternateInterface()) view.SetAlternateInterface(false);
    AdvancedControls* panel = view.GetAdvancedControls(false);
    auto* tab =
        panel ? panel->GetDialogAs<AuxVideoDialog>(advanced_controls::kAuxVideoTab) : nullptr;
    if (!tab || !view.GetDualVideo()) return;
    tab->ForceDualVideoMode(false, true, -1);
    ExecuteJavascript("setActiveAdvancedControlTab(%d);", advanced_controls::kAuxVideoTab);
}

void CloseApp(PageFunction&, StationServices& services) {
    services.OnCloseApp();
}

void CloseSecondaryBrowsers(PageFunction&, StationServices& services) {
    if (CefRefPtr<VixaCefSimpleHandler> handler = services.GetMainBrowserHandler())
        handler->CloseSecondaryBrowsers(true);
}

// The video program's "leave thumbnail mode" (code 31), as if it had sent it.
constexpr WPARAM kVideoLeaveThumbnail = 31;

// ThumbnailMode calls the frame directly; this goes through the frame's message handling instead,
// so leaving takes the same path as when the video program asks for it.
void ExitThumbnailMode(PageFunction&, StationServices& services) {
    if (services.GetStationFrame())
        QXHMsg::Post(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, kVideoLeaveThumbnail, 0);
}

// The two flags are passed on in the page's order. A call with unsuitable items, or one made while
// there is no frame, is dropped without a reply.
void FullScreenMode(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    StationFrame* frame = services.GetStationFrame();
    if (HasItems(items, 2) && frame) frame->SetFullScreenMode(items->GetBool(0), items->GetBool(1));
}

void ThumbnailMode(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    StationFrame* frame = services.GetStationFrame();
    if (HasItems(items, 1) && frame) frame->SetThumbnailMode(items->GetBool(0));
}

// A toggle: the page sends the same request to maximise and to restore.
void MaximizeApp(PageFunction&, StationServices& services) {
    services.ToggleMainWindowMaximized();
}

// Gives the width of the work area, which leaves out the taskbar, on the monitor nearest the
// frame. A work area from 1920 to 3840 gives 1920. The reply is sent in every case, with 0 when
// there is no frame or the monitor cannot be read.
void GetActiveMonitorWidth(PageFunction& call, StationServices& services) {
    LONG width = 0;
    if (StationFrame* frame = services.GetStationFrame()) {
        MONITORINFO info;
        // GetMonitorInfo fails unless the structure's size is filled in beforehand.
        info.cbSize = sizeof(info);
        if (GetMonitorInfoA(
                MonitorFromWindow(frame->FrameWindow().m_hWnd, MONITOR_DEFAULTTONEAREST), &info))
            width = info.rcWork.right - info.rcWork.left;
    }
    call.Reply(std::to_string(width));
}

// These key names are a contract with QXH_getDefaultThemeId, which looks them up in the renderer.
void GetDefaultThemeId(PageFunction& call, StationServices& services) {
    Json::Value theme(Json::objectValue);
    theme["uiType"] = g_stationConfig.getUserInterfaceType();
    theme["isAlternativeInterface"] = services.IsThemeOverrideSet();
    call.Reply(Json::writeString(Json::StreamWriterBuilder(), theme));
}

// The renderer counts the displays itself; the reply only ends its wait.
void GetNumberOfDisplays(PageFunction& call) {
    call.Reply(std::string());
}

// Without a frame nothing is maximised: "0" at once rather than leaving the page waiting.
void GetWindowMaximizedState(PageFunction& call, StationServices& services) {
    StationFrame* frame = services.GetStationFrame();
    call.Reply(frame && frame->IsMaximized() ? "1" : "0");
}

// Sends only the base figure; the renderer judges it. Without a frame the reply is -1, which the
// renderer reads as not measured.
void IsRendererMemoryUsageTooHigh(PageFunction& call, StationServices& services) {
    call.Reply(std::to_string(services.GetStationFrame() ? renderer_memory::Base() : -1));
}

// Receives the figure sent by QXH_measureBaseRendererMemoryUsage. NoteBase decides whether it is
// taken, and the log line appears only when it reports true.
void MeasureBaseRendererMemoryUsage(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1) || !services.GetStationFrame()) return;
    const int megabytes = items->GetInt(0);
    if (renderer_memory::NoteBase(megabytes))
        QX_LOG("Base renderer memory usage measured at %dMB.", megabytes);
}

// Only web pages go to the default application: a file, a program or another scheme handed
// over by a page would be opened (or run) by whatever the desktop associates with it.
bool IsWebUrl(const std::string& text) {
    // Everything before the first colon counts as the scheme, so a path such as C:\a.exe has the
    // scheme "c" and is refused. Lowering the case lets "HTTPS" through.
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = os::ToLower(text.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    // Absolute: "//" and a host; no control characters or blanks anywhere.
    if (text.compare(colon + 1, 2, "//") != 0 || text.size() <= colon + 3) return false;
    // The length check above guarantees this index exists: with "http" the colon is at 4 and the
    // host starts at 7, so at least 8 characters are needed.
    const char hostStart = text[colon + 3];
    if (hostStart == '/' || hostStart == '?' || hostStart == '#') return false;
    // The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 text, are not taken as
    // negative and refused as control characters.
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// A refused address is only logged; the page gets no reply either way.
void LaunchUrlInDefaultBrowser(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    const bool paramsValid = HasItems(items, 1);
    if (!QXH_VERIFY(paramsValid)) return;
    const std::string url = items->GetString(0).ToString();
    if (!IsWebUrl(url)) {
        QX_LOG("%s",
               "ERROR: the page asked to open something that is not a web address; "
               "nothing is opened.");
        return;
    }
    ShellExecuteUtils::OpenWithDefaultAppOnThread(url);
}

// The page's true selects theme 1 and false selects theme 0.
void SetCurrentTheme(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1)) services.ChangeGlobalTheme(items->GetBool(0) ? 1 : 0);
}

}  // namespace

// The bodies are private to this source file, so a new one stays unreachable until it is added
// here. The names are plain strings that must match the page functions exactly; the compiler does
// not notice a misspelling.
void AddWindowBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_showBrowser", &ShowBrowser, services);
    AddBrowserBody("QXH_altInterface", &AltInterface, services);
    AddBrowserBody("QXH_closeApp", &CloseApp, services);
    AddBrowserBody("QXH_closeSecondaryBrowsers", &CloseSecondaryBrowsers, services);
    AddBrowserBody("QXH_exitThumbnailMode", &ExitThumbnailMode, services);
    AddBrowserBody("QXH_fullScreenMode", &FullScreenMode, services);
    AddBrowserBody("QXH_getActiveMonitorWidth", &GetActiveMonitorWidth, services);
    AddBrowserBody("QXH_getDefaultThemeId", &GetDefaultThemeId, services);
    AddBrowserBody("QXH_getNumberOfDisplays", &GetNumberOfDisplays);
    AddBrowserBody("QXH_getWindowMaximizedState", &GetWindowMaximizedState, services);
    AddBrowserBody("QXH_isRendererMemoryUsageTooHigh", &IsRendererMemoryUsageTooHigh, services);
    AddBrowserBody("QXH_launchUrlInDefaultBrowser", &LaunchUrlInDefaultBrowser);
    AddBrowserBody("QXH_maximizeApp", &MaximizeApp, services);
    AddBrowserBody("QXH_normalInterface", &NormalInterface, services);
    AddBrowserBody("QXH_measureBaseRendererMemoryUsage", &MeasureBaseRendererMemoryUsage, services);
    AddBrowserBody("QXH_setCurrentTheme", &SetCurrentTheme, services);
    AddBrowserBody("QXH_thumbnailMode", &ThumbnailMode, services);
}
