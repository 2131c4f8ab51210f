#include "apps/Wardmere/PageFunctions/WindowFunctions.h"

#include <sstream>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/Core/DisplayUtils.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Process.h"
#include "win32/ProcessMemory.h"

CefRefPtr<CefV8Value> QXH_getDefaultThemeId::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const std::string reply = WaitForReply(frame, nullptr, std::string());
    return ObjectFromJsonReply(
        reply, JsonMemberType::Int,
        {{"themeId", "uiType"}, {"themeVariantId", "isAlternativeInterface"}});
}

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
    return CefV8Value::CreateInt(1 + static_cast<int>(others.size()));
}

int RendererWorkingSetMB() {
    PROCESS_MEMORY_COUNTERS counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return static_cast<int>(counters.WorkingSetSize / 1000000);
}

CefRefPtr<CefV8Value> QXH_measureBaseRendererMemoryUsage::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetInt(0, RendererWorkingSetMB());
    SendAsynchMessageToBrowserProcess(frame, list);
    return nullptr;
}

CefRefPtr<CefV8Value> QXH_isRendererMemoryUsageTooHigh::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    const int currentMB = RendererWorkingSetMB();
    // Without an answer the reference counts as not measured ("-1"), so nothing is too high.
    const std::string reply = WaitForReply(frame, nullptr, Row()->initialReply);
    int baseMB = 0;
    std::istringstream(reply) >> baseMB;  // an unreadable reply reads 0
    if (baseMB < 0) return CefV8Value::CreateBool(false);
    QX_LOG("Renderer memory usage: Base=%dMB, Current=%dMB", baseMB, currentMB);
    const bool tooHigh = baseMB + kAllowedGrowthMB < currentMB;
    if (tooHigh)
        QX_LOG("Renderer memory usage is too high (usage is higher than base usage by > %dMB).",
               kAllowedGrowthMB);
    return CefV8Value::CreateBool(tooHigh);
}

namespace {

// The main frame is created hidden; the page shows it once its first page has loaded.
void ShowMainFrame() {
    MainFrame* frame = theApp.GetMainFrame();
    if (!frame) return;
    RECT window;
    frame->GetWindowRect(&window);
    frame->SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                        SWP_NOMOVE);
    frame->ResizeBrowserWindow();
    QX_LOG("%s", "Showing main window...");
    bool maximized = false;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "WindowMaximized",
                        &maximized, false, 16);
    if (maximized)
        frame->MaximizeWindow(true, false, false);
    else
        frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
}

bool ShowBrowserWindow(CefRefPtr<VixaCefSimpleHandler> handler) {
    HWND window = handler ? handler->GetBrowserWindowHandle() : nullptr;
    if (!window) return false;
    ShowWindow(window, SW_SHOW);
    return true;
}

void ShowBrowser(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!items || items->GetSize() != 2) return;
    const int kind = items->GetInt(0);
    if (kind == 1 && ShowBrowserWindow(theApp.GetMainBrowserHandler())) {
        // While the identity provider's header page is up, the frame waits for it.
        CefRefPtr<VixaCefSimpleHandler> header = theApp.GetIdpHeaderBrowserHandler();
        if (!header || !header->GetMainFrame()) ShowMainFrame();
    } else if (kind == 2 && ShowBrowserWindow(theApp.GetIdpHeaderBrowserHandler())) {
        if (std::shared_ptr<IdpOauthManager> manager = theApp.GetIdpOauthManager())
            manager->ShowIdpBrowserWithTimer(true, items->GetBool(1));
        ShowMainFrame();
    }
    if (MainFrame* frame = theApp.GetMainFrame()) frame->InvalidateRect(nullptr, TRUE);
}

}  // namespace

void AddWindowBrowserBodies() {
    AddBrowserBody("QXH_showBrowser", &ShowBrowser);
}
