#include "apps/Wardmere/Controllers/AppController.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "win32/Constants.h"
#include "win32/Window.h"

Response AppController::CloseApplication(const Request&) const {
    // The main frame is the UI thread's: its close sequence starts there, never on this task
    // thread, and only while the frame exists.
    bool asked = false;
    UiDispatcher::Run([&] {
        if (HWND mainWindow = UiDispatcher::MainWindow())
            asked = PostMessageA(mainWindow, WM_CLOSE, 0, 0) != FALSE;
    });
    if (!asked) QX_LOG("%s", "No main frame to close.");
    return Response::FromJson(Json::Value(asked));
}
