/*
 * Picks the application object by process type. Only the browser process's object receives the
 * station services; the renderer's gets its hooks and the page-function binder here, before it is
 * returned.
 */
#include "apps/Wardmere/WebHost/ProcessApps.h"

#include "Kestwin/EventHandler.h"
#include "Kestwin/SimpleApp.h"
#include "apps/Wardmere/WebHost/PageFunctionBinder.h"
#include "apps/Wardmere/WebHost/ProcessStartup.h"
#include "apps/Wardmere/WebHost/RendererHooks.h"
#include "apps/Wardmere/WebHost/VixaSimpleAppBrowser.h"

CefRefPtr<CefApp> CreateProcessApp(int processType, StationServices& services) {
    switch (processType) {
        case ProcessStartup::kBrowserProcess:
            return new VixaSimpleAppBrowser(services);
        case ProcessStartup::kRendererProcess: {
            // Every registered page function is bound on the web application's own frames.
            CefRefPtr<SimpleAppRenderer> app =
                new SimpleAppRenderer(&EventHandlerImpl::OnRendererMessageReceive,
                                      &MarkMainBrowserRenderer, &SetCrashNoticeRequested);
            app->SetBrowserBridgeCallback(&BindQXHWindowFunctions);
            return app;
        }
        // Null is a valid result here: the engine accepts a process without an application object.
        case ProcessStartup::kZygoteProcess:
            return nullptr;
        // Takes kOtherProcess as well as any number outside the known types.
        default:
            return new SimpleApp();
    }
}
