#pragma once
// A person's click as Chromium's Input.dispatchMouseEvent takes it: the press and the release,
// to send in order on whatever DevTools channel a test has.

#include <json/json.h>

#include <vector>

namespace testing_support {

// modifiers: 2 Ctrl, 8 Shift (DevTools' bit flags).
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

}  // namespace testing_support
