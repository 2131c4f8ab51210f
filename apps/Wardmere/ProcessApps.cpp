#include "apps/Wardmere/ProcessApps.h"

#include "Kestwin/EventHandler.h"
#include "Kestwin/SimpleApp.h"
#include "apps/Wardmere/ProcessStartup.h"
#include "apps/Wardmere/RendererHooks.h"
#include "apps/Wardmere/VixaSimpleAppBrowser.h"

CefRefPtr<CefApp> CreateProcessApp(int processType) {
    switch (processType) {
        case ProcessStartup::kBrowserProcess:
            return new VixaSimpleAppBrowser();
        case ProcessStartup::kRendererProcess:
            // The page-function binder becomes the bridge callback once the page functions
            // exist; until then script contexts get no window functions of the station.
            return new SimpleAppRenderer(&EventHandlerImpl::OnRendererMessageReceive,
                                         &MarkMainBrowserRenderer, &SetCrashNoticeRequested);
        case ProcessStartup::kZygoteProcess:
            return nullptr;
        default:
            return new SimpleApp();
    }
}
