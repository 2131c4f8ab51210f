// The DevTools pipe to a Chromium browser process.

#include "chromium/DevToolsPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Anvelle/Logger.h"
#include "chromium/ChildLaunch.h"

namespace chromium_engine {
namespace {
std::string Compact(const Json::Value& value) {
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        return b;
    }();
    return Json::writeString(builder, value);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Waits for the child to end, up to timeout; true when it was reaped.
bool ReapWithin(pid_t pid, std::chrono::milliseconds timeout) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (pidfd >= 0) ::close(pidfd);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        } else {
            // Without pidfd (old kernels) the exit is polled.
            ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 20)));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return false;
}
}  // namespace

int DevToolsPipe::LiveProcessesInGroup(pid_t group) {
    int live = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid pgrp ...: comm may hold blanks, so read after its last ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long ppid = 0, pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (pgrp == group && state != 'Z' && state != 'X') ++live;
    }
    return live;
}

DevToolsPipe::~DevToolsPipe() {
    Stop(std::chrono::milliseconds(2000));
}

bool DevToolsPipe::Start(const std::string& binary, const std::vector<std::string>& args,
                         const std::string& logPath, EventHandler onEvent,
                         std::function<void()> onClosed) {
    // Socket pairs rather than pipes: a write after Chromium died then fails with EPIPE
    // (MSG_NOSIGNAL) instead of raising SIGPIPE, which would end the station.
    int toBrowser[2], fromBrowser[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toBrowser) != 0) return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromBrowser) != 0) {
        ::close(toBrowser[0]);
        ::close(toBrowser[1]);
        return false;
    }
    // Everything the child needs is made before fork: only async-signal-safe calls follow.
    ChildLaunch launch(binary, args, logPath);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // fds 3 and 4 may be among the pipe ends themselves: move them above first.
        const int in = ::fcntl(toBrowser[0], F_DUPFD, 10);
        const int out = ::fcntl(fromBrowser[1], F_DUPFD, 10);
        launch.SetStandardStreams();
        if (in < 0 || out < 0 || ::dup2(in, 3) < 0 || ::dup2(out, 4) < 0) ::_exit(126);
        launch.Exec(5);
    }
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    if (pid < 0) {
        ::close(toBrowser[1]);
        ::close(fromBrowser[0]);
        return false;
    }
    ::setpgid(pid, pid);  // also from here, so the group exists whichever side runs first
    m_pid = pid;
    m_toBrowser = toBrowser[1];
    m_fromBrowser = fromBrowser[0];
    m_onEvent = std::move(onEvent);
    m_onClosed = std::move(onClosed);
    m_open = true;
    m_reader = std::thread([this] { ReadLoop(); });
    return true;
}

bool DevToolsPipe::Send(const std::string& method, const Json::Value& params,
                        const std::string& sessionId, Reply reply) {
    if (!m_open) return false;
    Json::Value message;
    int id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_pending[id] = std::move(reply);
    }
    message["id"] = id;
    message["method"] = method;
    if (!params.isNull()) message["params"] = params;
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    std::string text = Compact(message);
    text.push_back('\0');
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        written = m_toBrowser >= 0 && WriteAll(m_toBrowser, text.data(), text.size());
    }
    if (!written) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.erase(id);
        return false;
    }
    return true;
}

bool DevToolsPipe::Call(const std::string& method, const Json::Value& params,
                        const std::string& sessionId, Json::Value* result, std::string* error,
                        std::chrono::milliseconds timeout) {
    if (OnReaderThread()) {
        QX_LOG("ERROR: %s cannot wait for its reply on the DevTools reader thread.",
               method.c_str());
        return false;
    }
    struct Waiter {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        Json::Value result;
        std::string error;
    };
    auto waiter = std::make_shared<Waiter>();
    const bool sent =
        Send(method, params, sessionId, [waiter](const Json::Value& r, const std::string& e) {
            std::lock_guard<std::mutex> lock(waiter->mutex);
            waiter->result = r;
            waiter->error = e;
            waiter->done = true;
            waiter->cv.notify_all();
        });
    if (!sent) {
        if (error) *error = "the DevTools pipe is closed";
        return false;
    }
    std::unique_lock<std::mutex> lock(waiter->mutex);
    if (!waiter->cv.wait_for(lock, timeout, [&] { return waiter->done; })) {
        if (error) *error = "no reply to " + method + " in time";
        return false;
    }
    if (result) *result = waiter->result;
    if (error) *error = waiter->error;
    return waiter->error.empty();
}

void DevToolsPipe::ReadLoop() {
    // Chromium's messages run to tens of megabytes (a paused upload's body): the search for a
    // record's end resumes where the last one stopped, so a message costs time in its length,
    // not in its length times the number of reads.
    std::string buffer;
    size_t searched = 0;  // no record ends before this offset
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fromBrowser, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = buffer.find('\0', searched)) != std::string::npos;
             start = searched = end + 1)
            Dispatch(buffer.data() + start, end - start);
        buffer.erase(0, start);
        searched = buffer.size();
    }
    m_open = false;
    FailPending("the browser closed the DevTools pipe");
    if (m_onClosed) m_onClosed();
}

namespace {
// The value of four hex digits at `at`, or -1.
int Hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The offset of the first \uD800-\uDBFF escape at or after `from` (which starts a token) that
// no \uDC00-\uDFFF escape follows, or npos. Only backslashes are looked at: a message with few
// escapes (base64 bodies) is passed over at memchr's pace.
size_t FindLoneSurrogate(std::string_view text, size_t from) {
    for (size_t i = text.find('\\', from); i != std::string_view::npos && i + 1 < text.size();
         i = text.find('\\', i)) {
        const int unit = text[i + 1] == 'u' ? Hex4(text, i + 2) : -1;
        if (unit < 0) {
            i += 2;  // another escape, kept whole
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int next = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u'
                                 ? Hex4(text, i + 8)
                                 : -1;
            if (next < 0xDC00 || next > 0xDFFF) return i;
        }
        i += 6;
    }
    return std::string_view::npos;
}
}  // namespace

std::string MendLoneSurrogates(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (size_t at = FindLoneSurrogate(text, 0); at != std::string_view::npos;
         at = FindLoneSurrogate(text, copied)) {
        out.append(text.substr(copied, at - copied));
        out.append("\\uFFFD");
        copied = at + 6;
    }
    out.append(text.substr(copied));
    return out;
}

void DevToolsPipe::Dispatch(const char* data, size_t size) {
    // What a page or Chromium sends is outside input: a message whose handling throws (a field
    // of an unexpected type or range makes jsoncpp throw) is logged and dropped, and the reader
    // goes on with the next one, so no message can end the station.
    try {
        HandleRecord(data, size);
    } catch (const std::exception& e) {
        QX_LOG("ERROR: DevTools message dropped: handling it failed (%s).", e.what());
    } catch (...) {
        QX_LOG("ERROR: DevTools message dropped: handling it failed.");
    }
}

void DevToolsPipe::HandleRecord(const char* data, size_t size) {
    static const Json::CharReaderBuilder builder;
    thread_local std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Chromium escapes text it took from bytes (a binary upload's postData beside its
    // postDataEntries) with lone surrogate halves, which the JSON reader refuses; losing the
    // message would leave its request paused for good. Such a message is mended before its one
    // parse.
    std::string_view text(data, size);
    std::string mended;
    if (FindLoneSurrogate(text, 0) != std::string_view::npos) {
        mended = MendLoneSurrogates(text);
        text = mended;
    }
    Json::Value message;
    std::string errors;
    const bool read = reader->parse(text.data(), text.data() + text.size(), &message, &errors);
    if (!read || !message.isObject()) {
        QX_LOG("ERROR: unreadable DevTools message dropped: %s", errors.c_str());
        return;
    }
    if (message.isMember("id")) {
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_pending.find(message["id"].asInt());
            if (it == m_pending.end()) return;
            reply = std::move(it->second);
            m_pending.erase(it);
        }
        if (!reply) return;
        if (message.isMember("error"))
            reply(Json::Value(), message["error"].get("message", "error").asString());
        else
            reply(message["result"], std::string());
        return;
    }
    if (m_onEvent)
        m_onEvent(message["method"].asString(), message["params"],
                  message.get("sessionId", "").asString());
}

void DevToolsPipe::FailPending(const std::string& why) {
    std::map<int, Reply> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending.swap(m_pending);
    }
    for (auto& [id, reply] : pending)
        if (reply) reply(Json::Value(), why);
}

void DevToolsPipe::Stop(std::chrono::milliseconds grace) {
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_toBrowser >= 0) {
            ::close(m_toBrowser);
            m_toBrowser = -1;
        }
    }
    if (m_pid > 0) {
        if (!ReapWithin(m_pid, grace)) {
            QX_LOG(
                "WARNING: Chromium (pid %d) did not end within %lld ms of its pipe closing; it is killed.",
                static_cast<int>(m_pid), static_cast<long long>(grace.count()));
            ::kill(-m_pid, SIGKILL);
            ReapWithin(m_pid, std::chrono::seconds(5));
        }
        // Helpers left behind in the group (zygotes, utilities) go with the browser; the stop
        // returns once they have ended.
        ::kill(-m_pid, SIGKILL);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (LiveProcessesInGroup(m_pid) > 0 && std::chrono::steady_clock::now() < deadline)
            ::poll(nullptr, 0, 5);
        m_pid = -1;
    }
    if (m_reader.joinable()) {
        if (OnReaderThread())
            m_reader.detach();
        else
            m_reader.join();
    }
    if (m_fromBrowser >= 0) {
        ::close(m_fromBrowser);
        m_fromBrowser = -1;
    }
    m_open = false;
}

}  // namespace chromium_engine
