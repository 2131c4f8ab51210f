#pragma once
// The control channel to one Chromium browser process: the process itself (started with
// --remote-debugging-pipe, our ends of its file descriptors 3 and 4, socket pairs) and the DevTools messages on
// it, one JSON text per NUL-terminated record. Commands get an id and their reply comes back
// on the reader thread; events go to one handler on the reader thread, in arrival order. A
// message whose reply or event handler throws is logged and dropped.
// Lifetime: Start..Stop; the destructor stops.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <json/json.h>

namespace chromium_engine {

// A DevTools message's JSON text with each lone high surrogate escape (\uD800-\uDBFF not
// followed by a low one) replaced by \uFFFD, which the JSON reader then accepts.
std::string MendLoneSurrogates(std::string_view text);

class DevToolsPipe {
public:
    // result is the reply's "result" object; error is empty on success.
    using Reply = std::function<void(const Json::Value& result, const std::string& error)>;
    using EventHandler = std::function<void(const std::string& method, const Json::Value& params,
                                            const std::string& sessionId)>;

    ~DevToolsPipe();

    // Starts binary with args (argv[0] is added) in a process group of its own; its standard
    // output and error go to logPath. onClosed runs on the reader thread when the pipe ends
    // (the browser exited or crashed).
    bool Start(const std::string& binary, const std::vector<std::string>& args,
               const std::string& logPath, EventHandler onEvent, std::function<void()> onClosed);
    // Sends a command; false when the pipe is closed (reply then never runs).
    bool Send(const std::string& method, const Json::Value& params,
              const std::string& sessionId = {}, Reply reply = {});
    // Sends and waits for the reply. Never on the reader thread.
    bool Call(const std::string& method, const Json::Value& params, const std::string& sessionId,
              Json::Value* result = nullptr, std::string* error = nullptr,
              std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Closes our end (Chromium then exits on its own), waits up to grace, then kills the
    // whole process group; reaps the browser process.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    pid_t Pid() const { return m_pid; }
    // Processes of the group still running (zombies waiting for their reaper do not count).
    static int LiveProcessesInGroup(pid_t group);
    bool Open() const { return m_open; }
    bool OnReaderThread() const { return std::this_thread::get_id() == m_reader.get_id(); }

private:
    void ReadLoop();
    void Dispatch(const char* data, size_t size);  // never throws
    void HandleRecord(const char* data, size_t size);
    void FailPending(const std::string& why);

    pid_t m_pid = -1;
    int m_toBrowser = -1;    // our write end of the browser's fd 3
    int m_fromBrowser = -1;  // our read end of the browser's fd 4
    std::atomic<bool> m_open{false};
    std::thread m_reader;
    EventHandler m_onEvent;            // reader thread
    std::function<void()> m_onClosed;  // reader thread
    std::mutex m_writeMutex;           // one record at a time
    std::mutex m_mutex;                // guards the two below
    int m_nextId = 1;
    std::map<int, Reply> m_pending;
};

}  // namespace chromium_engine
