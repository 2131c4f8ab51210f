#pragma once
// A person's input as Chromium's Input.dispatch*Event methods take it, to send in order on
// whatever DevTools channel a test has.

#include <json/json.h>

#include <vector>

namespace testing_support {

// A click: the press and the release. modifiers: 2 Ctrl, 8 Shift (DevTools' bit flags).
inline std::vector<Json::Value> MouseClick(int x, int y, const char* button = "left",
                                           int modifiers = 0) {
    std::vector<Json::Value> events;
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        Json::Value mouse;
        mouse["type"] = type;
        mouse["x"] = x;
        mouse["y"] = y;
        mouse["button"] = button;
        mouse["clickCount"] = 1;
        if (modifiers) mouse["modifiers"] = modifiers;
        events.push_back(mouse);
    }
    return events;
}

// One key event (type "rawKeyDown" or "keyUp") for Input.dispatchKeyEvent.
inline Json::Value KeyEvent(const char* type, int code, const char* key, int modifiers = 0) {
    Json::Value event;
    event["type"] = type;
    event["windowsVirtualKeyCode"] = code;
    event["key"] = key;
    event["code"] = key;
    event["modifiers"] = modifiers;
    return event;
}

}  // namespace testing_support
