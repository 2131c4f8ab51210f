/*
 * Binds the session's four outputs to the browser calls and to two window handles copied at build
 * time; a set built with a null handle keeps refusing those posts.
 */
#include "apps/Wardmere/Core/SessionOutputs.h"

#include <json/json.h>

#include "Cindral/QXHMsg.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"

SessionOutputs SessionOutputs::ForWindows(HWND mainFrame, HWND mainView) {
    SessionOutputs outputs;
    outputs.pageCall = [](const std::string& script) { return ExecuteJavascript(script); };
    outputs.pageEvent = [](const std::string& path, const Json::Value* value) {
        // Null selects the overload without a value, which keeps it distinct from a JSON null.
        return value ? EventHandler::InvokeEvent(path, *value) : EventHandler::InvokeEvent(path);
    };
    outputs.postToMainFrame = [mainFrame](UINT m, WPARAM w, LPARAM l) {
        return QXHMsg::Post(mainFrame, m, w, l) != 0;
    };
    outputs.postToMainView = [mainView](UINT m, WPARAM w, LPARAM l) {
        return QXHMsg::Post(mainView, m, w, l) != 0;
    };
    return outputs;
}
