#pragma once
// Test support: SessionOutputs that record page calls, page events and window posts in the
// order they happen (one list, so tests can check the order across kinds).

#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "apps/Wardmere/Core/SessionOutputs.h"

struct RecordingOutputs {
    struct Post {
        bool toFrame;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::mutex mutex;
    std::vector<std::string>
        log;  // "call:<script>", "event:<path> <json>", "frame:<msg>", "view:<msg>"
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>>
        events;  // path, compact JSON ("" without value)
    std::vector<Post> posts;

    SessionOutputs Outputs() {
        SessionOutputs outputs;
        outputs.pageCall = [this](const std::string& script) {
            std::lock_guard lock(mutex);
            calls.push_back(script);
            log.push_back("call:" + script);
            return true;
        };
        outputs.pageEvent = [this](const std::string& path, const Json::Value* value) {
            std::lock_guard lock(mutex);
            std::string json;
            if (value) {
                Json::StreamWriterBuilder builder;
                builder["indentation"] = "";
                json = Json::writeString(builder, *value);
            }
            events.emplace_back(path, json);
            log.push_back("event:" + path + (json.empty() ? "" : " " + json));
            return true;
        };
        outputs.postToMainFrame = [this](UINT m, WPARAM w, LPARAM l) {
            std::lock_guard lock(mutex);
            posts.push_back({true, m, w, l});
            log.push_back("frame:" + std::to_string(m));
            return true;
        };
        outputs.postToMainView = [this](UINT m, WPARAM w, LPARAM l) {
            std::lock_guard lock(mutex);
            posts.push_back({false, m, w, l});
            log.push_back("view:" + std::to_string(m));
            return true;
        };
        return outputs;
    }
};
