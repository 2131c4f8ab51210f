#include "apps/Wardmere/Controllers/AppController.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "mfc/Wnd.h"

Response AppController::CloseApplication(const Request&) const {
    // The shutdown itself, not a WM_CLOSE: during a session a WM_CLOSE only asks the page to end
    // the session, and the page asked to close already. It runs on the UI thread, which owns the
    // frame's timers and windows, and only while the frame exists.
    bool asked = false;
    UiDispatcher::Run([&] {
        if (StationFrame* frame = m_services.GetStationFrame();
            frame && frame->FrameWindow().GetSafeHwnd()) {
            frame->closeApplication();
            asked = true;
        }
    });
    if (!asked) QX_LOG("%s", "No main frame to close.");
    return Response::FromJson(Json::Value(asked));
}
