/*
 * Lets processes of one user list and drive each other's top-level windows. Each process writes
 * its windows to a file named by its process id and answers requests on a Unix socket beside it. A
 * handle holds its owner's process id in its upper 32 bits, which tells a caller the file and
 * socket to use. RemoteCall sends one request per connection; Listen gives each connection a
 * thread, and ServeRequest runs the operation on the local window and answers. PublishLocalWindows
 * starts the listener before it writes the list, and StopRemoteWindows, also run at exit, removes
 * both files.
 */
#include "win32/RemoteWindows.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "Anvelle/Logger.h"
#include "os/File.h"
#include "os/LocalSocket.h"
#include "win32/Constants.h"
#include "win32/CrossProcessMessages.h"
#include "win32/RemoteWire.h"
#include "win32/RuntimeFolder.h"
#include "win32/Sync.h"
#include "win32/Window.h"

namespace fs = std::filesystem;

namespace win32 {
std::vector<RemoteWindowInfo> LocalTopLevelWindows();  // WindowRegistry.cpp

namespace {

using remote_wire::kMagic;
using remote_wire::Request;
using remote_wire::Response;
constexpr std::uint32_t kMaxCopyData = remote_wire::kMaxData;

// Guards the three listener variables below and this process's published file. Listen gets its
// descriptor as an argument, so it never needs this lock.
std::mutex g_publishMutex;

// Requests being served. A posted WM_CLOSE can end this process before the serving thread
// has answered; the exit waits (briefly) so the sender learns its post was delivered.
struct InFlight {
    std::mutex mutex;
    std::condition_variable idle;
    // Raised and lowered by Serve under the mutex; StopRemoteWindows waits for it to reach zero.
    int count = 0;
};
InFlight& Flight() {
    // Never freed: a detached Serve thread may still lock it while static objects are being
    // destroyed at exit.
    static auto* flight = new InFlight;
    return *flight;
}
bool g_listening = false;
int g_listenFd = -1;
// Stays true after StopRemoteWindows, so a listener started again does not register a second exit
// handler.
bool g_atExitRegistered = false;

// <runtime folder>/windows, owner-only like the runtime folder itself; empty when unusable.
fs::path Folder() {
    const fs::path run = RuntimeFolder();
    if (run.empty()) return {};
    const fs::path folder = run / "windows";
    std::error_code ec;
    // An existing folder is no error here. A failed creation is not reported at this point;
    // PublishLocalWindows finds it with its lstat.
    fs::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

fs::path WindowsFile(DWORD pid) {
    return Folder() / (std::to_string(pid) + ".windows");
}
fs::path SocketFile(DWORD pid) {
    return Folder() / (std::to_string(pid) + ".sock");
}

// Keeps a class name or title inside one field of one line: a raw tab would shift the fields after
// it, a raw newline would cut the record. The backslash is doubled so that Unescape can tell a
// real one from an escape.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reverses Escape. A backslash before any other character gives that character, which also covers
// the doubled backslash; a lone backslash at the end is kept.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // After the last tab, `tab` is npos and the count is larger than what remains, so substr
        // takes the rest of the line. Two tabs give three fields, and an empty line gives one
        // empty field.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

bool ProcessAlive(DWORD pid) {
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists under
    // another user. Zero is ruled out first, because kill would take it as the caller's own
    // process group.
    return pid && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// A file that cannot be read gives an empty list, the same as a process without windows. A bad
// line costs only its own window.
std::vector<RemoteWindowInfo> ReadFile(const fs::path& path, DWORD pid) {
    std::vector<RemoteWindowInfo> list;
    std::string text;
    if (os::ReadRegularFile(path, &text) != os::ReadResult::Ok) return list;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = SplitTabs(line);
        // The count and order must match what PublishLocalWindows writes: handle in hexadecimal,
        // thread, two flags, four edges of the rectangle, class name, title.
        if (f.size() != 10) continue;
        try {
            RemoteWindowInfo info;
            info.hwnd = reinterpret_cast<HWND>(std::stoull(f[0], nullptr, 16));
            info.processId = pid;
            info.threadId = static_cast<DWORD>(std::stoul(f[1]));
            info.visible = f[2] == "1";
            info.enabled = f[3] == "1";
            info.rect = RECT{std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7])};
            info.className = Unescape(f[8]);
            info.title = Unescape(f[9]);
            list.push_back(info);
        } catch (const std::exception&) {
            // a torn line cannot happen (atomic rename); skip anything malformed
        }
    }
    return list;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a peer that has
        // gone an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// False on error or time-out (errno EAGAIN/EWOULDBLOCK).
bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            // An orderly close leaves errno untouched. Without a value of its own, an old EAGAIN
            // could make RemoteCall report a time-out.
            if (n == 0) errno = ECONNRESET;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void ServeRequest(int fd);

// The count covers the whole request, including the writing of the answer, since ServeRequest
// returns only after it has closed the connection.
void Serve(int fd) {
    {
        std::lock_guard lock(Flight().mutex);
        ++Flight().count;
    }
    ServeRequest(fd);
    bool idle;
    {
        std::lock_guard lock(Flight().mutex);
        idle = --Flight().count == 0;
    }
    if (idle) Flight().idle.notify_all();
}

// What a sent message's lParam points into (WM_COPYDATA's bytes, WM_SETTEXT's text,
// WM_GETTEXT's buffer). The sent message shares it: the window's thread may still be handling
// the message when the peer's time-out has ended this request.
struct Carried {
    std::vector<char> data;
    std::string text;  // WM_GETTEXT's buffer
    // Its lpData points into `data`, which must not be resized once this is filled in.
    COPYDATASTRUCT copy;
};

// Refuses the request: a zero answer (not ok), then the end of the connection.
void Refuse(int fd) {
    const Response refused;
    WriteAll(fd, &refused, sizeof(refused));
    ::close(fd);
}

// Owns `fd` and closes it on each return. A peer or request that fails the first checks gets no
// answer at all, which RemoteCall sees as a failed read; later refusals send a zero answer.
void ServeRequest(int fd) {
    Request request;
    Response response;
    auto carried = std::make_shared<Carried>();
    os::PeerCredentials peer;
    // Checked before a single byte is read, so nothing another user sends is interpreted.
    if (!os::PeerIsOurUser(fd, &peer)) {
        QX_LOG("Refused a window message from uid %u.", static_cast<unsigned>(peer.uid));
        ::close(fd);
        return;
    }
    // The length is bounded before the buffer is sized from it, so a peer's number cannot ask for
    // more than kMaxCopyData bytes.
    if (!ReadAll(fd, &request, sizeof(request)) || request.magic != kMagic ||
        request.dataLength > kMaxCopyData) {
        ::close(fd);
        return;
    }
    std::vector<char>& data = carried->data;
    data.resize(request.dataLength);
    if (request.dataLength && !ReadAll(fd, data.data(), data.size())) {
        ::close(fd);
        return;
    }
    const HWND hwnd = reinterpret_cast<HWND>(request.hwnd);
    // Only a live window of this process is acted on. For any other handle the switch is skipped
    // and the default answer, not ok, goes back.
    const bool local = !IsRemoteHandle(hwnd) && IsWindow(hwnd);
    // What the handler reads as the sender: the id the kernel gave for this socket.
    ScopedMessageSender sender(static_cast<DWORD>(peer.pid));
    const auto op = static_cast<RemoteOp>(request.op);
    // RemoteCall makes the same test before it sends, but that runs in the sender's process, so
    // the receiver decides for itself.
    if (local && (op == RemoteOp::Post || op == RemoteOp::Send) &&
        CrossingOf(request.message, op == RemoteOp::Send) == Crossing::kRefused) {
        QX_LOG(
            "Window message 0x%X from process %d refused: its parameters would be pointers "
            "of the sender, or it is the window's own notice.",
            static_cast<unsigned>(request.message), static_cast<int>(peer.pid));
        Refuse(fd);
        return;
    }
    if (local && op == RemoteOp::Send && request.message == WM_SETTEXT &&
        request.dataLength > kMostCrossingText) {
        QX_LOG("WM_SETTEXT from process %d refused: %u bytes of text, above the %u that cross.",
               static_cast<int>(peer.pid), static_cast<unsigned>(request.dataLength),
               static_cast<unsigned>(kMostCrossingText));
        Refuse(fd);
        return;
    }
    size_t textLength = 0;  // WM_GETTEXT's answer, in carried->text
    if (local) {
        switch (op) {
            case RemoteOp::Post:
                // `ok` says that the operation was carried out here; what PostMessageA returned
                // travels in `result`, so a failed post arrives as ok with result 0.
                response.ok = 1;
                response.result =
                    PostMessageA(hwnd, request.message, request.wParam, request.lParam);
                break;
            case RemoteOp::Send: {
                LPARAM lParam = request.lParam;
                if (request.message == WM_COPYDATA) {
                    // The sender's window, passed on only when it is a window of the peer
                    // process itself (a handle is tagged with its process id).
                    const HWND from = reinterpret_cast<HWND>(request.wParam);
                    if (ProcessIdOfHandle(from) != static_cast<DWORD>(peer.pid)) request.wParam = 0;
                    carried->copy.dwData = request.copyDataTag;
                    carried->copy.cbData = request.dataLength;
                    carried->copy.lpData = data.empty() ? nullptr : data.data();
                    lParam = reinterpret_cast<LPARAM>(&carried->copy);
                } else if (request.message == WM_SETTEXT) {
                    // RemoteCall sends "abc" as three bytes; the handler expects a terminated
                    // string, so the fourth is added here, before the pointer is taken.
                    data.push_back('\0');  // the text came without its end
                    lParam = reinterpret_cast<LPARAM>(data.data());
                } else if (request.message == WM_GETTEXT) {
                    // Into a buffer of ours, of the size the sender named (bounded).
                    // A copy first: std::min binds references, and the record is packed.
                    const std::uint64_t asked = request.wParam;
                    request.wParam = std::min<std::uint64_t>(asked, kMostCrossingText);
                    // A sender naming 10 bytes gets a zeroed buffer of 10, of which at most 9 are
                    // later returned as text, even if the handler claims more. A size of zero
                    // passes a null pointer and returns no text.
                    carried->text.assign(request.wParam, '\0');
                    lParam = request.wParam ? reinterpret_cast<LPARAM>(carried->text.data()) : 0;
                }
                DWORD_PTR result = 0;
                response.ok = SendMessageWithPayload(hwnd, request.message, request.wParam, lParam,
                                                     request.timeoutMs, carried, &result) != 0;
                // The last error means something only after a failure, so `ok` is tested first.
                response.timedOut = !response.ok && GetLastError() == ERROR_TIMEOUT;
                response.result = static_cast<std::int64_t>(result);
                if (request.message == WM_GETTEXT) {
                    // Read only after a success: after a time-out the handler may still write.
                    if (response.ok && !carried->text.empty())
                        textLength = std::min<size_t>(result, carried->text.size() - 1);
                    // Replaces the handler's own count, so that the result is exactly the number
                    // of text bytes following the answer. After a failure it is 0 and nothing
                    // follows.
                    response.result = static_cast<std::int64_t>(textLength);
                }
                break;
            }
            case RemoteOp::Show:
                ShowWindow(hwnd, static_cast<int>(request.wParam));
                response.ok = 1;
                // What ShowWindow returns is not passed back; the sender learns only that the call
                // was made.
                response.result = 1;
                break;
            case RemoteOp::Enable:
                response.ok = 1;
                response.result = EnableWindow(hwnd, request.wParam != 0);
                break;
            case RemoteOp::Foreground:
                response.ok = 1;
                response.result = SetForegroundWindow(hwnd);
                break;
            // Nothing is left to do: IsWindow has already confirmed the handle above.
            case RemoteOp::Alive:
                response.ok = 1;
                response.result = 1;
                break;
            case RemoteOp::DlgItem:
                response.ok = 1;
                response.result = reinterpret_cast<std::int64_t>(
                    GetDlgItem(hwnd, static_cast<int>(request.wParam)));
                break;
        }
    }
    if (WriteAll(fd, &response, sizeof(response)) && textLength)
        WriteAll(fd, carried->text.data(), textLength);
    ::close(fd);
}

void Listen(int listenFd) {
    for (;;) {
        // SOCK_CLOEXEC keeps the connection out of programs started from this process; an
        // inherited copy would hold it open after ServeRequest closes its own.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call, or a client that hung up before it was accepted, is no reason
            // to stop listening.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // closed by StopRemoteWindows
        }
        // A send may wait for its window's thread; serve each caller on its own thread.
        std::thread(Serve, fd).detach();
    }
}

// Called with g_publishMutex held.
bool StartListenerLocked() {
    // Each publication comes through here, so a listener already running counts as success.
    if (g_listening) return true;
    if (Folder().empty()) return false;
    const fs::path path = SocketFile(GetCurrentProcessId());
    const int fd = os::ListenOwnerOnly(path, SOCK_STREAM, 16);
    if (fd < 0) {
        QX_LOG("Cannot listen on %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    g_listenFd = fd;
    g_listening = true;
    // The thread gets the descriptor by value and ends when StopRemoteWindows shuts the socket
    // down and accept4 fails.
    std::thread(Listen, fd).detach();
    if (!g_atExitRegistered) {
        g_atExitRegistered = true;
        // Covers a normal exit. A killed process leaves its files behind, and ListRemoteWindows of
        // another process removes them.
        std::atexit([] { StopRemoteWindows(); });
    }
    return true;
}

}  // namespace

// Applies os::IsPeerAllowed to a bare user id, without a connection, against this process's
// effective user.
bool IsAcceptedPeerUid(unsigned int peerUid) {
    os::PeerCredentials peer;
    peer.uid = peerUid;
    return os::IsPeerAllowed(peer, ::geteuid());
}

DWORD ProcessIdOfHandle(HWND hwnd) {
    // Needs 64-bit handles. 0x0000123400000010 gives 0x1234, process 4660.
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(hwnd) >> 32);
}

// A null handle and small special values such as HWND_BOTTOM have a zero upper half, so they are
// not remote either.
bool IsRemoteHandle(HWND hwnd) {
    const DWORD pid = ProcessIdOfHandle(hwnd);
    // Special handles (HWND_TOPMOST, HWND_MESSAGE...) are all-ones in the high half.
    return pid != 0 && pid != 0xFFFFFFFFu && pid != GetCurrentProcessId();
}

std::vector<RemoteWindowInfo> ListRemoteWindows() {
    std::vector<std::pair<DWORD, fs::path>> files;
    std::error_code ec;
    const fs::path folder = Folder();
    if (folder.empty()) return {};
    // With the error code given, a folder that cannot be opened makes the loop run zero times
    // instead of throwing.
    for (auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".windows") continue;
        DWORD pid = 0;
        try {
            // "4242.windows" gives 4242; a name that does not start with a number throws and is
            // skipped.
            pid = static_cast<DWORD>(std::stoul(entry.path().stem().string()));
        } catch (const std::exception&) {
            continue;
        }
        if (pid == GetCurrentProcessId()) continue;
        if (!ProcessAlive(pid)) {
            fs::remove(entry.path(), ec);  // left behind by a process that died
            fs::remove(SocketFile(pid), ec);
            continue;
        }
        files.emplace_back(pid, entry.path());
    }
    // Directory order is arbitrary; sorting by process id gives callers a steady order.
    std::sort(files.begin(), files.end());
    std::vector<RemoteWindowInfo> result;
    // A window is kept only when its handle carries the id of the process whose file lists it;
    // otherwise a later call on it would go to another process.
    for (auto& [pid, path] : files)
        for (auto& info : ReadFile(path, pid))
            if (ProcessIdOfHandle(info.hwnd) == pid) result.push_back(info);
    return result;
}

// Answers from the owner's last published list without contacting it, so the details are as old as
// that file. `info` may be null when only existence matters.
bool FindRemoteWindow(HWND hwnd, RemoteWindowInfo* info) {
    const DWORD pid = ProcessIdOfHandle(hwnd);
    if (!IsRemoteHandle(hwnd) || !ProcessAlive(pid)) return false;
    for (auto& candidate : ReadFile(WindowsFile(pid), pid)) {
        if (candidate.hwnd == hwnd) {
            if (info) *info = candidate;
            return true;
        }
    }
    return false;
}

// True only when the owner answered and reported success. Both outputs are cleared first and must
// not be null; *timedOut separates a time-out from the other failures.
bool RemoteCall(HWND hwnd, RemoteOp op, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                LRESULT* result, bool* timedOut) {
    *timedOut = false;
    *result = 0;
    const DWORD pid = ProcessIdOfHandle(hwnd);
    if (!IsRemoteHandle(hwnd) || !ProcessAlive(pid)) return false;
    Request request;
    request.op = static_cast<std::int32_t>(op);
    request.hwnd = reinterpret_cast<std::uint64_t>(hwnd);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    request.timeoutMs = timeoutMs;
    // The bytes that go with the request, and where WM_GETTEXT's text comes back to.
    const char* carried = nullptr;
    char* textBack = nullptr;
    if ((op == RemoteOp::Post || op == RemoteOp::Send) &&
        CrossingOf(message, op == RemoteOp::Send) == Crossing::kRefused)
        return false;  // as the platform does: its pointers would mean nothing there
    if (op == RemoteOp::Send && message == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // An empty block may have a null pointer, but a size without data is refused before
        // anything is sent.
        if (!copy || copy->cbData > kMaxCopyData || (copy->cbData && !copy->lpData)) return false;
        request.copyDataTag = copy->dwData;
        request.dataLength = copy->cbData;
        carried = static_cast<const char*>(copy->lpData);
        request.lParam = 0;  // wParam stays: the sender's window, checked by the receiver
    } else if (op == RemoteOp::Send && message == WM_SETTEXT) {
        carried = reinterpret_cast<const char*>(lParam);
        // A null text is sent as an empty one. The terminator is not counted, as the receiver adds
        // its own.
        const size_t length = carried ? std::strlen(carried) : 0;
        if (length > kMostCrossingText) return false;  // the receiver refuses it too
        request.dataLength = static_cast<std::uint32_t>(length);
        request.lParam = 0;
    } else if (op == RemoteOp::Send && message == WM_GETTEXT) {
        textBack = reinterpret_cast<char*>(lParam);
        // Without a buffer the owner is asked for zero bytes, and the read of the text below is
        // skipped.
        if (!textBack) request.wParam = 0;
        request.lParam = 0;
    }
    // Only a listener of our own user is told anything (os/LocalSocket.h).
    const int fd =
        os::ConnectOwnerOnly(SocketFile(pid), SOCK_STREAM,
                             timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs) + 1000);
    if (fd < 0) return false;
    if (timeoutMs != INFINITE) {
        // The peer answers its own time-out; allow it a moment to say so.
        const DWORD wait = timeoutMs + 1000;
        // A time-out of 1500 ms waits 2500 ms, set as 2 s and 500000 µs. The limit holds for each
        // recv, not for the whole exchange; with INFINITE none is set and the read lasts until an
        // answer or a close.
        timeval tv{static_cast<time_t>(wait / 1000),
                   static_cast<suseconds_t>((wait % 1000) * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    Response response;
    // Same order as ServeRequest reads: the fixed-size record, then exactly dataLength bytes.
    bool ok = WriteAll(fd, &request, sizeof(request)) &&
              (!request.dataLength || WriteAll(fd, carried, request.dataLength));
    // errno must be looked at right after ReadAll, before another call can change it; an expired
    // receive limit shows as EAGAIN.
    if (ok && !ReadAll(fd, &response, sizeof(response))) {
        ok = false;
        *timedOut = errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (ok && textBack && request.wParam) {
        // The text, at most what the buffer holds before its end.
        const auto length = static_cast<std::uint64_t>(response.result);
        // The length comes from the peer, so it is checked against the caller's buffer before a
        // byte is stored. A buffer of 10 accepts at most 9, leaving room for the terminator; a
        // negative value would turn huge when made unsigned, so it is tested on its own.
        ok = response.result >= 0 && length < request.wParam &&
             (!length || ReadAll(fd, textBack, static_cast<size_t>(length)));
        if (ok) textBack[length] = '\0';
    }
    ::close(fd);
    // Up to here `ok` covers only the exchange itself; whether the operation succeeded is in the
    // answer's own field.
    if (!ok) return false;
    *timedOut = response.timedOut != 0;
    *result = static_cast<LRESULT>(response.result);
    return response.ok != 0;
}

bool PublishLocalWindows(std::string* why) {
    // Taken before the windows are listed, so that two threads publishing at once cannot leave the
    // older list on disk.
    std::lock_guard lock(g_publishMutex);
    const auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const auto windows = LocalTopLevelWindows();
    const fs::path folder = Folder();
    if (folder.empty()) return fail("the runtime folder cannot be used");  // logged why
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the folder's place is refused rather than
    // written through.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return fail(folder.string() + " is not a folder of the current user");
    const fs::path path = WindowsFile(GetCurrentProcessId());
    std::error_code ec;
    // A process that has had no windows to publish gets neither file nor socket. Once the file
    // exists an empty list is still written, or others would go on seeing closed windows.
    if (windows.empty() && !fs::exists(path, ec)) return true;
    // Comes before the file is written: by the time another process can read a handle, its owner
    // is already listening.
    if (!StartListenerLocked())
        return fail("cannot listen on " + SocketFile(GetCurrentProcessId()).string());
    std::ostringstream out;
    for (auto& w : windows) {
        // std::hex stays in force on the stream, so std::dec must follow the handle or the numbers
        // after it would be written in hexadecimal too.
        out << std::hex << reinterpret_cast<std::uint64_t>(w.hwnd) << std::dec << '\t' << w.threadId
            << '\t' << (w.visible ? 1 : 0) << '\t' << (w.enabled ? 1 : 0) << '\t' << w.rect.left
            << '\t' << w.rect.top << '\t' << w.rect.right << '\t' << w.rect.bottom << '\t'
            << Escape(w.className) << '\t' << Escape(w.title) << '\n';
    }
    os::ReplaceOptions options;
    options.ownerOnly = true;
    if (!os::ReplaceFile(path, out.str(), options)) {
        // Copied at once, because logging may change errno.
        const std::string error = std::strerror(errno);
        QX_LOG("Cannot publish windows to %s: %s", path.c_str(), error.c_str());
        return fail("cannot write " + path.string() + ": " + error);
    }
    return true;
}

// May be called again without effect: removing a missing file is ignored, and the socket is closed
// only while listening.
void StopRemoteWindows() {
    {
        std::unique_lock lock(Flight().mutex);
        // Waits at most one second, so a handler that hangs cannot hold up the exit. This lock is
        // released before g_publishMutex is taken, so the two are never held together.
        Flight().idle.wait_for(lock, std::chrono::seconds(1), [] { return Flight().count == 0; });
    }
    std::lock_guard lock(g_publishMutex);
    std::error_code ec;
    // The list goes first, so other processes stop finding these windows before the socket closes.
    fs::remove(WindowsFile(GetCurrentProcessId()), ec);
    // The shutdown wakes the thread blocked in accept4, which closing the descriptor alone would
    // not do on Linux.
    if (g_listening) {
        ::shutdown(g_listenFd, SHUT_RDWR);
        ::close(g_listenFd);
        g_listenFd = -1;
        g_listening = false;
        fs::remove(SocketFile(GetCurrentProcessId()), ec);
    }
}

}  // namespace win32
