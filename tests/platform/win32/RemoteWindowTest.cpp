#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "os/LocalSocket.h"
#include "support/TempProductRoot.h"
#include "win32/CrossProcessMessages.h"
#include "win32/Process.h"
#include "win32/RemoteWindows.h"
#include "win32/RemoteWire.h"
#include "win32/RuntimeFolder.h"
#include "win32/Window.h"

namespace {

class RemoteWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string commandLine = std::string("\"") + PEER_HELPER + "\" \"Peer Station\"";
        STARTUPINFOA startup;
        ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &m_peer));
        for (int i = 0; i < 500 && !m_hwnd; ++i) {
            m_hwnd = FindWindowA("WmPeerWindow", "Peer Station");
            if (!m_hwnd) Sleep(10);
        }
        ASSERT_NE(m_hwnd, nullptr);
    }
    void TearDown() override {
        if (m_peer.hProcess) {
            if (WaitForSingleObject(m_peer.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(m_peer.hProcess, 1);
            WaitForSingleObject(m_peer.hProcess, 5000);
            CloseHandle(m_peer.hProcess);
            CloseHandle(m_peer.hThread);
        }
    }
    DWORD WaitExit() {
        EXPECT_EQ(WaitForSingleObject(m_peer.hProcess, 5000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(m_peer.hProcess, &code);
        return code;
    }

    TempProductRoot m_root;  // before the peer starts: it inherits WARDMERE_ROOT
    PROCESS_INFORMATION m_peer;
    HWND m_hwnd = nullptr;
};

TEST_F(RemoteWindowTest, FoundWindowReceivesAPostedMessage) {
    EXPECT_TRUE(win32::IsRemoteHandle(m_hwnd));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(m_hwnd, &pid), 0u);
    EXPECT_EQ(pid, m_peer.dwProcessId);
    RECT r;
    ASSERT_TRUE(GetWindowRect(m_hwnd, &r));
    EXPECT_EQ(r.right, 325);
    EXPECT_TRUE(IsWindowVisible(m_hwnd));
    ASSERT_TRUE(PostMessageA(m_hwnd, WM_APP + 5, 42, 0));
    EXPECT_EQ(WaitExit(), 42u);
    // The window went with its process.
    EXPECT_FALSE(IsWindow(m_hwnd));
    EXPECT_FALSE(PostMessageA(m_hwnd, WM_APP + 5, 1, 0));
    EXPECT_EQ(FindWindowA("WmPeerWindow", nullptr), nullptr);
}

TEST_F(RemoteWindowTest, SendTimeoutAndCopyDataReturnTheHandlerResult) {
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutA(m_hwnd, WM_APP + 6, 7, 0, SMTO_NORMAL, 2000, &result), 0);
    EXPECT_EQ(result, 21u);
    const char bytes[] = {1, 2, 3};
    COPYDATASTRUCT copy;
    copy.dwData = 100;
    copy.cbData = sizeof(bytes);
    copy.lpData = const_cast<char*>(bytes);
    EXPECT_EQ(SendMessageA(m_hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 106);
    // The window's own life-cycle notices are the platform's: refused from here, and the peer,
    // which ends its loop on WM_DESTROY, runs on.
    for (UINT notice : {WM_CREATE, WM_DESTROY, WM_NCDESTROY, WM_QUIT}) {
        EXPECT_FALSE(PostMessageA(m_hwnd, notice, 0, 0)) << notice;
        EXPECT_EQ(SendMessageTimeoutA(m_hwnd, notice, 0, 0, SMTO_NORMAL, 2000, &result), 0)
            << notice;
    }
    ASSERT_NE(SendMessageTimeoutA(m_hwnd, WM_APP + 6, 5, 0, SMTO_NORMAL, 2000, &result), 0);
    EXPECT_EQ(result, 15u);
    // WM_CLOSE from another process ends the peer through its default handling.
    ASSERT_TRUE(PostMessageA(m_hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(WaitExit(), 0u);
}

TEST_F(RemoteWindowTest, TheHandlerReadsTheVerifiedSenderProcess) {
    // A send and a post from here name this process, as the kernel reported it.
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutA(m_hwnd, WM_APP + 7, 0, 0, SMTO_NORMAL, 2000, &result), 0);
    EXPECT_EQ(result, GetCurrentProcessId());
    // Copy data passes on the sender's window only when that window belongs to the sender.
    WNDCLASSA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WmSenderWindow";
    RegisterClassA(&wc);
    HWND own = CreateWindowExA(0, "WmSenderWindow", "Sender", 0, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    COPYDATASTRUCT copy;
    copy.dwData = 500;
    EXPECT_EQ(SendMessageA(m_hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(own),
                           reinterpret_cast<LPARAM>(&copy)),
              reinterpret_cast<LRESULT>(own));
    // A handle of another process (here the receiver's own window) is not passed on.
    EXPECT_EQ(SendMessageA(m_hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hwnd),
                           reinterpret_cast<LPARAM>(&copy)),
              0);
    DestroyWindow(own);
    ASSERT_TRUE(PostMessageA(m_hwnd, WM_APP + 8, GetCurrentProcessId(), 0));
    EXPECT_EQ(WaitExit(), 1u);
}

TEST(MessageSender, LocalMessagesAndNoHandlerNameThisProcess) {
    static DWORD s_seen[2];
    WNDCLASSA wc;
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_APP + 1 || message == WM_APP + 2) {
            s_seen[message - WM_APP - 1] = win32::GetMessageSenderProcessId();
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = "WmLocalSenderWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "WmLocalSenderWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SendMessageA(hwnd, WM_APP + 1, 0, 0);
    ASSERT_TRUE(PostMessageA(hwnd, WM_APP + 2, 0, 0));
    MSG msg;
    while (PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(s_seen[0], GetCurrentProcessId());
    EXPECT_EQ(s_seen[1], GetCurrentProcessId());
    EXPECT_EQ(win32::GetMessageSenderProcessId(), GetCurrentProcessId());
    DestroyWindow(hwnd);
}

// A window whose handler of the three marshalled messages runs on past the sender's time-out:
// it waits until the test says the sender has its answer, then touches what lParam points at.
struct LateHandler {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool senderAnswered = false;
    std::optional<size_t> touched;  // the bytes the handler read or wrote

    static LateHandler& Of() {
        static LateHandler handler;
        return handler;
    }
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_SETTEXT && message != WM_GETTEXT && message != WM_COPYDATA) {
            if (message == WM_DESTROY) PostQuitMessage(0);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        LateHandler& self = Of();
        {
            std::unique_lock lock(self.mutex);
            self.started = true;
            self.changed.notify_all();
            self.changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return self.senderAnswered; });
        }
        size_t bytes = 0;
        if (message == WM_SETTEXT) {
            bytes = std::strlen(reinterpret_cast<const char*>(lParam));
        } else if (message == WM_GETTEXT) {
            auto* text = reinterpret_cast<char*>(lParam);
            std::memset(text, 'x', wParam - 1);
            text[wParam - 1] = '\0';
            bytes = wParam - 1;
        } else {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const auto* data = static_cast<const char*>(copy->lpData);
            while (bytes < copy->cbData && data[bytes] == 'y') ++bytes;
        }
        std::lock_guard lock(self.mutex);
        self.touched = bytes;
        self.changed.notify_all();
        return static_cast<LRESULT>(bytes);
    }
};

// The message as any process of the user writes it on a window socket; the answer, if any.
std::optional<win32::remote_wire::Response> SendRaw(HWND hwnd, UINT message, DWORD timeoutMs,
                                                    const std::string& carried) {
    const int fd = os::ConnectOwnerOnly(
        win32::RuntimeFolder() / "windows" / (std::to_string(GetCurrentProcessId()) + ".sock"),
        SOCK_STREAM, 5000);
    if (fd < 0) return std::nullopt;
    win32::remote_wire::Request request;
    request.op = static_cast<std::int32_t>(win32::RemoteOp::Send);
    request.hwnd = reinterpret_cast<std::uint64_t>(hwnd);
    request.message = message;
    request.wParam = message == WM_GETTEXT ? win32::kMostCrossingText : 0;
    request.timeoutMs = timeoutMs;
    request.dataLength = static_cast<std::uint32_t>(carried.size());
    win32::remote_wire::Response response;
    const bool answered = send(fd, &request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
                          send(fd, carried.data(), carried.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(carried.size()) &&
                          recv(fd, &response, sizeof response, MSG_WAITALL) == sizeof response;
    close(fd);
    return answered ? std::optional(response) : std::nullopt;
}

// A top-level window on a thread of its own, published under the test's product root (its
// listener started anew there), closed and joined when the object goes.
class PublishedWindowThread {
public:
    PublishedWindowThread(const char* className, WNDPROC proc) {
        win32::StopRemoteWindows();  // a listener of an earlier test serves an earlier root
        std::promise<HWND> made;
        m_thread = std::thread([&] {
            WNDCLASSA wc;
            wc.lpfnWndProc = proc;
            wc.lpszClassName = className;
            RegisterClassA(&wc);
            HWND hwnd = CreateWindowExA(0, className, "Before", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
            made.set_value(hwnd);
            if (hwnd) win32::RunMessageLoop();
        });
        m_hwnd = made.get_future().get();
    }
    ~PublishedWindowThread() {
        if (m_hwnd) PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
        m_thread.join();
        win32::StopRemoteWindows();
    }
    HWND Handle() const { return m_hwnd; }

private:
    std::thread m_thread;
    HWND m_hwnd = nullptr;
};

LRESULT QuitOnDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The peer is told "timed out" while the window's thread still handles its message; what the
// message points into lives on until the handler is done with it (a megabyte is given back to
// the system when freed, so a handler left with a freed one faults at once).
TEST(RemoteWindowPayload, OutlivesTheSendersTimeOutWhileTheHandlerRuns) {
    TempProductRoot root;
    PublishedWindowThread window("WmLateHandlerWindow", &LateHandler::Proc);
    const HWND hwnd = window.Handle();
    ASSERT_NE(hwnd, nullptr);
    const size_t kMiB = win32::kMostCrossingText;
    struct Case {
        const char* name;
        UINT message;
        std::string carried;
        size_t touched;
    };
    const Case cases[] = {
        {"WM_SETTEXT", WM_SETTEXT, std::string(kMiB, 's'), kMiB},
        {"WM_GETTEXT", WM_GETTEXT, std::string(), kMiB - 1},
        {"WM_COPYDATA", WM_COPYDATA, std::string(kMiB, 'y'), kMiB},
    };
    LateHandler& handler = LateHandler::Of();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A send that times out before the window's thread took it is dropped unhandled: again.
        bool started = false;
        for (int attempt = 0; attempt < 20 && !started; ++attempt) {
            {
                std::lock_guard lock(handler.mutex);
                handler.started = handler.senderAnswered = false;
                handler.touched.reset();
            }
            const auto response = SendRaw(hwnd, c.message, 50, c.carried);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->ok, 0);
            EXPECT_EQ(response->timedOut, 1);
            std::unique_lock lock(handler.mutex);
            started = handler.started;
            handler.senderAnswered = true;
            handler.changed.notify_all();
            if (started) {
                EXPECT_TRUE(handler.changed.wait_for(lock, std::chrono::seconds(10),
                                                     [&] { return handler.touched.has_value(); }));
            }
        }
        ASSERT_TRUE(started);
        std::lock_guard lock(handler.mutex);
        EXPECT_EQ(handler.touched, c.touched);
    }
}

// The text crosses up to the limit; above it the receiver refuses it, as the sender's own call
// does before anything is sent.
TEST(RemoteWindowPayload, TextAboveTheCrossingLimitIsRefused) {
    TempProductRoot root;
    PublishedWindowThread window("WmTitledWindow", &QuitOnDestroy);
    const HWND hwnd = window.Handle();
    ASSERT_NE(hwnd, nullptr);
    const size_t limit = win32::kMostCrossingText;
    auto above = SendRaw(hwnd, WM_SETTEXT, 5000, std::string(limit + 1, 'a'));
    ASSERT_TRUE(above);
    EXPECT_EQ(above->ok, 0);
    char title[8] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Before");
    auto at = SendRaw(hwnd, WM_SETTEXT, 5000, std::string(limit, 'b'));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->ok, 1);
    EXPECT_EQ(GetWindowTextLengthA(hwnd), static_cast<int>(limit));
}

TEST(RemotePeerCheck, OnlyOurOwnUserIsAccepted) {
    EXPECT_TRUE(win32::IsAcceptedPeerUid(geteuid()));
    EXPECT_FALSE(win32::IsAcceptedPeerUid(geteuid() + 1));
}

}  // namespace
