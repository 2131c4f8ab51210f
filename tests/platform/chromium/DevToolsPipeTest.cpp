// The DevTools pipe against a peer that writes what it likes: a message whose handling throws
// is logged and dropped, and the reader goes on with the next one; a record is read whole
// however the peer's writes cut it, and one with lone surrogate halves is mended, not dropped.

#include "chromium/DevToolsPipe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Starts a shell that plays Chromium with the script (its records on its fd 4) and returns what
// the handler made of each event, in order, once the shell has ended.
std::vector<std::string> EventsOfPeer(
    const std::string& script, const std::vector<std::string>& args,
    const std::function<std::string(const std::string&, const Json::Value&)>& handle) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> handled;
    bool closed = false;
    const std::string log =
        (std::filesystem::temp_directory_path() / ("wm-pipe-" + std::to_string(getpid()) + ".log"))
            .string();
    std::vector<std::string> shellArgs{"-c", script};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    chromium_engine::DevToolsPipe pipe;
    EXPECT_TRUE(pipe.Start(
        "/bin/sh", shellArgs, log,
        [&](const std::string& method, const Json::Value& params, const std::string&) {
            std::string made = handle(method, params);
            std::lock_guard lock(mutex);
            handled.push_back(std::move(made));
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
    }
    pipe.Stop();
    std::filesystem::remove(log);
    return handled;
}

TEST(DevToolsPipeTest, AMessageWhoseHandlingThrowsIsDroppedAndTheNextOneHandled) {
    const std::string bad = R"({"method":"Bad","params":{"c":9223372036854775808}})";
    const std::string good = R"({"method":"Good","params":{"c":7}})";
    const auto handled =
        EventsOfPeer(R"(printf '%s\000%s\000' "$0" "$1" >&4)", {bad, good},
                     [](const std::string& method, const Json::Value& params) {
                         // The conversion a handler makes of a number it trusted: 2^63 throws.
                         return method + ":" + std::to_string(params["c"].asInt64());
                     });
    EXPECT_EQ(handled, std::vector<std::string>{"Good:7"});
}

TEST(DevToolsPipeTest, ARecordIsReadWholeHoweverItArrivesAndItsLoneSurrogatesMended) {
    // A record of 3 MiB written in pieces of 1000 bytes and ending in a lone high surrogate (a
    // binary upload's text), then two small records in one write.
    const auto handled = EventsOfPeer(
        R"(printf '{"method":"Big","params":{"s":"' >&4
           head -c 3145728 /dev/zero | tr '\000' x | dd bs=1000 status=none >&4
           printf '\\ud83d"}}\000{"method":"A","params":{"s":""}}\000{"method":"B","params":{"s":"\\ud83d\\ude00"}}\000' >&4)",
        {}, [](const std::string& method, const Json::Value& params) {
            const std::string text = params["s"].asString();
            return method + ":" + std::to_string(text.size()) + ":" +
                   (text.empty() ? "" : text.substr(text.size() - 3));
        });
    EXPECT_EQ(handled, (std::vector<std::string>{"Big:3145731:\xEF\xBF\xBD",
                                                 "A:0:", "B:4:" + std::string("\x9F\x98\x80")}));
}

}  // namespace
