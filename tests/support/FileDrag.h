#pragma once
// The three DevTools input events of a person dragging one file onto a page at (30, 30) and
// dropping it there (Input.dispatchDragEvent).

#include <json/json.h>

#include <filesystem>
#include <vector>

namespace testing_support {

inline std::vector<Json::Value> FileDragEvents(const std::filesystem::path& file) {
    std::vector<Json::Value> events;
    for (const char* type : {"dragEnter", "dragOver", "drop"}) {
        Json::Value drag;
        drag["type"] = type;
        drag["x"] = 30;
        drag["y"] = 30;
        drag["data"]["items"] = Json::Value(Json::arrayValue);
        drag["data"]["files"].append(file.string());
        drag["data"]["dragOperationsMask"] = 1;
        events.push_back(drag);
    }
    return events;
}

}  // namespace testing_support
