// The DevTools pipe against a peer that writes what it likes: a message whose handling throws
// is logged and dropped, and the reader goes on with the next one.

#include "chromium/DevToolsPipe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(DevToolsPipeTest, AMessageWhoseHandlingThrowsIsDroppedAndTheNextOneHandled) {
    // A shell plays Chromium: it writes its two records on its fd 4 and ends.
    const std::string bad = R"({"method":"Bad","params":{"c":9223372036854775808}})";
    const std::string good = R"({"method":"Good","params":{"c":7}})";
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> handled;
    bool closed = false;
    const std::string log =
        (std::filesystem::temp_directory_path() / ("wm-pipe-" + std::to_string(getpid()) + ".log"))
            .string();
    chromium_engine::DevToolsPipe pipe;
    ASSERT_TRUE(pipe.Start(
        "/bin/sh", {"-c", R"(printf '%s\000%s\000' "$0" "$1" >&4)", bad, good}, log,
        [&](const std::string& method, const Json::Value& params, const std::string&) {
            // The conversion a handler makes of a number it trusted: 2^63 throws.
            const auto number = params["c"].asInt64();
            std::lock_guard lock(mutex);
            handled.push_back(method + ":" + std::to_string(number));
            changed.notify_all();
        },
        [&] {
            std::lock_guard lock(mutex);
            closed = true;
            changed.notify_all();
        }));
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return closed; }));
        EXPECT_EQ(handled, std::vector<std::string>{"Good:7"});
    }
    pipe.Stop();
    std::filesystem::remove(log);
}

}  // namespace
