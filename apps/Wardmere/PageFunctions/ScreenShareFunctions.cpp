/*
 * Lets the page list the windows it can share, preview one and start or stop a share. The window
 * list is built wholly in the renderer, while previews and shares are handed to the station frame
 * in the browser process. A window handle leaves here as the number "id" and comes back as the
 * share target, so both conversions must stay in step. The browser bodies become reachable once
 * AddScreenShareBrowserBodies has registered them by name.
 */
#include "apps/Wardmere/PageFunctions/ScreenShareFunctions.h"

#include <array>
#include <cwchar>

#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/EngineBodies.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "mfc/Wnd.h"
#include "win32/ClassNameW.h"
#include "win32/Constants.h"
#include "win32/Window.h"

bool QXH_getUserDesktopSharingSetting::GetBoolInBrowserProcess() {
    // Works on a copy of the current user's settings; without any the answer is false, so sharing
    // counts as not permitted.
    const auto settings = CopyCurrentSipUserSettings();
    return settings && settings->desktopSharing;
}

BOOL QXH_getWindowsOSWindowList::WindowListCallback(HWND hwnd, LPARAM lParam) {
    auto* windows = reinterpret_cast<std::map<std::int64_t, std::string>*>(lParam);
    if (GetWindowTextLengthA(hwnd) == 0 || IsIconic(hwnd) || !IsWindowVisible(hwnd)) return TRUE;
    // An owned window, such as a dialog of another window, is listed only if it carries
    // WS_EX_APPWINDOW, the style that forces a taskbar button.
    if (GetWindow(hwnd, GW_OWNER) && !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW))
        return TRUE;
    wchar_t className[256] = {};
    GetClassNameW(hwnd, className, 256);
    // Desktop and shell windows that are never worth sharing (exact, case-sensitive names).
    static constexpr std::array<const wchar_t*, 4> kSkipped = {
        L"Progman", L"Button", L"ApplicationFrameWindow", L"Windows.UI.Core.CoreWindow"};
    for (const wchar_t* skipped : kSkipped)
        if (std::wcscmp(className, skipped) == 0) return TRUE;
    std::array<char, 2048> title{};
    GetWindowTextA(hwnd, title.data(), static_cast<int>(title.size()));
    // The length test above does not guarantee a text here, since the title may change in between,
    // so an empty one is dropped again.
    if (title[0] != '\0')
        (*windows)[static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(hwnd))] = title.data();
    return TRUE;
}

CefRefPtr<CefV8Value> QXH_getWindowsOSWindowList::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    WaitForReply(frame, nullptr, std::string());
    std::map<std::int64_t, std::string> windows;
    // EnumWindows returns only after the last callback, so handing it the address of a local map
    // is sound.
    EnumWindows(&WindowListCallback, reinterpret_cast<LPARAM>(&windows));
    CefRefPtr<CefV8Value> list = CefV8Value::CreateArray(static_cast<int>(windows.size()));
    int index = 0;
    for (const auto& [handle, title] : windows) {
        CefRefPtr<CefV8Value> entry = CefV8Value::CreateObject(nullptr, nullptr);
        // A script number is a double, exact up to 2^53; window handles have 32 significant bits,
        // so Target gets the same handle back.
        entry->SetValue("id", CefV8Value::CreateDouble(static_cast<double>(handle)),
                        V8_PROPERTY_ATTRIBUTE_NONE);
        entry->SetValue("name", CefV8Value::CreateString(title), V8_PROPERTY_ATTRIBUTE_NONE);
        list->SetValue(index++, entry);
    }
    return list;
}

CefRefPtr<CefV8Value> QXH_startScreenShare::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    if (!TestArguments()) return CefV8Value::CreateBool(false);
    CefRefPtr<CefListValue> list = ArgumentList(Row()->arguments);
    const auto arguments = GetArgumentsForRenderer();
    // The optional fourth argument is written as a real boolean, because StartScreenShare reads
    // item 3 with GetBool; a null value becomes false.
    if (arguments.size() >= 4) list->SetBool(3, arguments[3] && arguments[3]->GetBoolValue());
    return ConvertReply(ReplyConversion::NumberIsOne, WaitForReply(frame, list, std::string()));
}

namespace {
std::int64_t Target(double value) {
    return static_cast<std::int64_t>(value);  // toward zero
}

void GetWindowsOSWindowList(PageFunction& call) {
    // The renderer waits for this before it enumerates; the text itself carries nothing.
    call.Reply(std::string());
}

void PreviewScreenShareWindow(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    StationFrame* frame = services.GetStationFrame();
    if (!engine_bodies::HasItems(items, 2) || !frame) return;
    frame->PreviewScreenShare(items->GetBool(0), Target(items->GetDouble(1)));
}

void StartScreenShare(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!items || items->GetSize() < 3) return;
    const bool leaveVideoMute = items->GetSize() > 3 && items->GetBool(3);
    StationFrame* frame = services.GetStationFrame();
    // Without a station frame the result is false, so the waiting page gets "0" like for a refused
    // share.
    const bool result =
        frame && frame->StartScreenShare(items->GetBool(0), items->GetBool(1),
                                         Target(items->GetDouble(2)), leaveVideoMute);
    call.Reply(result ? "1" : "0");
}
}  // namespace

void AddScreenShareBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_getWindowsOSWindowList", &GetWindowsOSWindowList);
    AddBrowserBody("QXH_previewScreenShareWindow", &PreviewScreenShareWindow, services);
    AddBrowserBody("QXH_startScreenShare", &StartScreenShare, services);
}
