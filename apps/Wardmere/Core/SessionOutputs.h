#pragma once
// Where the session's handlers send what they produce: page calls and page events in the main
// browser, and window messages to the main frame and the main view. The main frame builds one
// with ForWindows; tests build one that records.
//
// Threads: the robot-message handlers use it on the SIP manager's threads, the frame's
// handlers on the UI thread; the default functions are safe on any thread.

#include <functional>
#include <string>

#include "win32/Types.h"

namespace Json {
class Value;
}

struct SessionOutputs {
    std::function<bool(const std::string& script)> pageCall;
    // value null: the event without a value.
    std::function<bool(const std::string& path, const Json::Value* value)> pageEvent;
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)> postToMainFrame;
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)> postToMainView;

    // Kestwin's ExecuteJavascript and EventHandler::InvokeEvent; QXHMsg::Post to the windows
    // (a null window refuses every post).
    static SessionOutputs ForWindows(HWND mainFrame, HWND mainView);

    bool Call(const std::string& script) const { return pageCall && pageCall(script); }
    bool Event(const std::string& path, const Json::Value& value) const {
        return pageEvent && pageEvent(path, &value);
    }
    bool Event(const std::string& path) const { return pageEvent && pageEvent(path, nullptr); }
    bool PostFrame(UINT m, WPARAM w = 0, LPARAM l = 0) const {
        return postToMainFrame && postToMainFrame(m, w, l);
    }
    bool PostView(UINT m, WPARAM w = 0, LPARAM l = 0) const {
        return postToMainView && postToMainView(m, w, l);
    }
};
