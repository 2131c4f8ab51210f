// A station for tests with real processes: a main window of the station's class, the real
// route handler with its session routes behind the command pipe, registered as the product's
// main program. Page events and message boxes go to its log (<root>/logs/PipeStationHost.log).
// With the argument "refuse-close" its main window ignores WM_CLOSE.

#include <json/json.h>

#include <memory>
#include <string>

#include "Brisolt/QxApps.h"
#include "Cindral/LoggerWin32.h"
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Shell/StationRouteTable.h"
#include "apps/Wardmere/WebHost/VIXARestfulMessageHandler.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "win32/Window.h"

namespace {

constexpr UINT kWmBringToFront = 0x80D;
bool g_refuseClose = false;

LRESULT HostFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kWmBringToFront:
            QX_LOG("%s", "Brought to the front.");
            return 0;
        case WM_CLOSE:
            if (g_refuseClose) {
                QX_LOG("%s", "Close refused.");
                return 0;
            }
            QX_LOG("%s", "Closing.");
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The session commands' environment of a signed-in station whose contact list knows every
// serial number.
std::shared_ptr<SessionEnvironment> SignedInStation() {
    StationSessionEnvironment::Links links;
    links.hasContactList = [] { return true; };
    links.createSipUriFromSerialNumber = [](const std::string& serial, std::string& uri) {
        uri = "sip:" + serial + "@example.org";
        return true;
    };
    links.getFriendlyNameFromSerialNumber = [](const std::string& serial, std::string& name) {
        name = "Ward " + serial;
        return true;
    };
    links.createSipUriFromLocationId = [](std::int64_t, std::string&) { return false; };
    links.getFriendlyNameFromLocationId = [](std::int64_t, std::string&) { return false; };
    links.lastOutboundConnection = [] { return OutboundConnectionResult{}; };
    links.endRunningSession = [] {};
    links.defaultSessionRole = [] { return 0; };
    links.isUserSignedIn = [](const FMS2UserAuthentication&) { return true; };
    links.raisePageEvent = [](const std::string& name, const Json::Value& data) {
        QX_LOG("Page event %s %s", name.c_str(),
               Json::writeString(Json::StreamWriterBuilder(), data).c_str());
    };
    links.runPageScript = [](const std::string& script) {
        QX_LOG("Page script %s", script.c_str());
    };
    links.messageBox = [](const std::string& text, unsigned int) {
        QX_LOG("Message box %s", text.c_str());
        return IDOK;
    };
    return std::make_shared<StationSessionEnvironment>(links);
}

}  // namespace

int main(int argc, char** argv) {
    LoggerWin32 logger("PipeStationHost");
    g_refuseClose = argc > 1 && std::string(argv[1]) == "refuse-close";
    QxApps::RegisterRunningProgram(QxApps::APP_WARDMERE);

    WNDCLASSA frameClass;
    frameClass.lpfnWndProc = HostFrameProc;
    frameClass.lpszClassName = "WardmereMainFrame";
    RegisterClassA(&frameClass);
    HWND frame = CreateWindowA("WardmereMainFrame", "Wardmere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                               0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    UiDispatcher::SetMainWindow(frame);

    auto routeHandler = std::make_shared<VIXARouteHandler>(BuildStationRouteTable(
        nullptr, std::make_shared<VIXAPostAuthenticationCommandMgr>(), SignedInStation()));
    VIXARestfulMessageHandler commandPipe(routeHandler);
    commandPipe.Initialize();
    QX_LOG("%s", "Host ready.");

    const int code = win32::RunMessageLoop();
    UiDispatcher::SetMainWindow(nullptr);
    commandPipe.Shutdown();
    QX_LOG("%s", "Host exits.");
    return code;
}
