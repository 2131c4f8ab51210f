// The running station against other processes of its own user: window messages whose
// parameters would be pointers of the sender, and the open-file limit it runs with.

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "os/LocalSocket.h"
#include "tests/apps/Wardmere/StationEndToEnd.h"
#include "win32/Constants.h"
#include "win32/CrossProcessMessages.h"
#include "win32/RemoteWindows.h"
#include "win32/RemoteWire.h"
#include "win32/RuntimeFolder.h"
#include "win32/Window.h"

namespace station_e2e {
namespace {

namespace wire = win32::remote_wire;

// Sent before a window moves or changes size; lParam: the WINDOWPOS it may change.
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;

// Below the lowest address the kernel ever maps (vm.mmap_min_addr): any use of it faults.
constexpr std::uint64_t kUnmapped = 0x1000;

// One request on the station's window socket, as any process of the user can write it: the
// answer, or nothing when the socket gave none.
std::optional<wire::Response> Raw(DWORD pid, win32::RemoteOp op, HWND hwnd, UINT message,
                                  const std::string& carried = {}) {
    const int fd = os::ConnectOwnerOnly(
        win32::RuntimeFolder() / "windows" / (std::to_string(pid) + ".sock"), SOCK_STREAM, 5000);
    if (fd < 0) return std::nullopt;
    const timeval bound{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    wire::Request request;
    request.op = static_cast<std::int32_t>(op);
    request.hwnd = reinterpret_cast<std::uint64_t>(hwnd);
    request.message = message;
    request.wParam = 256;  // WM_GETTEXT's buffer size; an edge or an event code to the others
    request.lParam = static_cast<std::int64_t>(kUnmapped);
    request.timeoutMs = 5000;
    request.dataLength = static_cast<std::uint32_t>(carried.size());
    wire::Response response;
    const bool answered = send(fd, &request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
                          send(fd, carried.data(), carried.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(carried.size()) &&
                          recv(fd, &response, sizeof response, MSG_WAITALL) == sizeof response;
    close(fd);
    return answered ? std::optional(response) : std::nullopt;
}

bool AnswersItsHangCheck(HWND frame) {
    DWORD_PTR result = 1;
    return SendMessageTimeoutA(frame, WM_MAIN_THREAD_HANG_CHECK, 0, 0, SMTO_ABORTIFHUNG, 5000,
                               &result) != 0 &&
           result == 0;
}

std::string TitleOf(HWND frame) {
    char title[64] = "unread";
    if (!SendMessageA(frame, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title))) return {};
    return title;
}

class OtherProcessesTest : public StationEndToEnd {
protected:
    // The station's main window, as another process finds it (null when it did not come).
    HWND MainFrame() {
        HWND frame = nullptr;
        Eventually([&] { return (frame = FindWindowA("WardmereMainFrame", nullptr)) != nullptr; });
        return frame;
    }
};

TEST_F(OtherProcessesTest, PointerMessagesOfAnotherProcessAreRefusedOrTheirTextCopied) {
    auto station = StartStation();
    const HWND frame = MainFrame();
    ASSERT_TRUE(frame) << Log();
    ASSERT_TRUE(win32::IsRemoteHandle(frame));
    const DWORD pid = win32::ProcessIdOfHandle(frame);
    ASSERT_TRUE(AnswersItsHangCheck(frame));
    const std::string title = TitleOf(frame);
    ASSERT_FALSE(title.empty());

    struct Case {
        const char* name;
        UINT message;
        bool textCopiedWhenSent;  // the address is never used: the text crosses instead
    };
    const Case cases[] = {
        {"WM_SETTEXT", WM_SETTEXT, true},
        {"WM_GETTEXT", WM_GETTEXT, true},
        {"WM_DEVICECHANGE", WM_DEVICECHANGE, false},
        {"WM_SIZING", WM_SIZING, false},
        {"WM_CREATE", WM_CREATE, false},
        {"WM_NCCREATE", WM_NCCREATE, false},
        {"WM_WINDOWPOSCHANGING", WM_WINDOWPOSCHANGING, false},
        // The window's own life-cycle notices: plain values, but only the platform sends them
        // (a foreign WM_DESTROY would leave a station that cannot be closed).
        {"WM_DESTROY", WM_DESTROY, false},
        {"WM_NCDESTROY", WM_NCDESTROY, false},
        {"WM_QUIT", WM_QUIT, false},
    };
    int refused = 0;
    for (const Case& c : cases) {
        for (const auto op : {win32::RemoteOp::Post, win32::RemoteOp::Send}) {
            const bool sent = op == win32::RemoteOp::Send;
            SCOPED_TRACE(std::string(c.name) + (sent ? " sent" : " posted"));
            const auto response = Raw(pid, op, frame, c.message);
            ASSERT_TRUE(response) << "no answer: " << Log();
            const bool copied = sent && c.textCopiedWhenSent;
            EXPECT_EQ(response->ok, copied ? 1 : 0);
            if (!copied) ++refused;
            EXPECT_TRUE(AnswersItsHangCheck(frame)) << Log();
        }
    }
    EXPECT_EQ(station_process::CountOf(Log(), "its parameters would be pointers of the sender"),
              refused);
    // A title crosses up to the limit; above it the station refuses it (the window list that
    // every process reads carries the title).
    const std::string before = TitleOf(frame);
    const auto tooLong = Raw(pid, win32::RemoteOp::Send, frame, WM_SETTEXT,
                             std::string(win32::kMostCrossingText + 1, 'a'));
    ASSERT_TRUE(tooLong) << Log();
    EXPECT_EQ(tooLong->ok, 0);
    EXPECT_EQ(TitleOf(frame), before);
    // Sent through the platform's own calls, the text crosses both ways; a post of it is
    // refused by the sender already, as the platform does.
    EXPECT_FALSE(PostMessageA(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("posted")));
    ASSERT_TRUE(SendMessageA(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Set from outside")));
    EXPECT_EQ(TitleOf(frame), "Set from outside");
    char small[4] = "xyz";
    EXPECT_EQ(SendMessageA(frame, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_STREQ(small, "Set");
    ASSERT_TRUE(SendMessageA(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str())));
    EXPECT_TRUE(AnswersItsHangCheck(frame));
    CloseWithAshcombe(*station);
}

// Eight threads of another process send the station's main window a megabyte of text or data
// each time, with time-outs of 0 to 2 ms, so that many a time-out ends while the window's thread
// still handles the message. WARDMERE_WINDOW_STORM_SECONDS sets how long (3 s by default).
TEST_F(OtherProcessesTest, MarshalledMessagesWhoseTimeOutEndsDuringTheirHandlingLeaveItWhole) {
    auto station = StartStation();
    const HWND frame = MainFrame();
    ASSERT_TRUE(frame) << Log();
    const std::string title = TitleOf(frame);
    const char* seconds = std::getenv("WARDMERE_WINDOW_STORM_SECONDS");
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 3);
    const std::string megabyte(win32::kMostCrossingText, 'm');
    std::atomic<int> sent{0}, answered{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t)
        senders.emplace_back([&, t] {
            std::vector<char> buffer(win32::kMostCrossingText);
            COPYDATASTRUCT copy;
            copy.dwData = 7;
            copy.cbData = static_cast<DWORD>(megabyte.size());
            copy.lpData = const_cast<char*>(megabyte.data());
            for (int i = t; std::chrono::steady_clock::now() < end; ++i) {
                const UINT timeoutMs = static_cast<UINT>(i % 3);
                DWORD_PTR result = 0;
                LRESULT ok = 0;
                switch (i % 3) {
                    case 0:
                        ok = SendMessageTimeoutA(frame, WM_GETTEXT, buffer.size(),
                                                 reinterpret_cast<LPARAM>(buffer.data()),
                                                 SMTO_NORMAL, timeoutMs, &result);
                        break;
                    case 1:
                        ok = SendMessageTimeoutA(frame, WM_SETTEXT, 0,
                                                 reinterpret_cast<LPARAM>(megabyte.c_str()),
                                                 SMTO_NORMAL, timeoutMs, &result);
                        break;
                    default:
                        ok = SendMessageTimeoutA(frame, WM_COPYDATA, 0,
                                                 reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL,
                                                 timeoutMs, &result);
                }
                ++sent;
                if (ok) ++answered;
            }
        });
    for (auto& sender : senders) sender.join();
    EXPECT_GT(sent.load(), 0);
    int status = 0;
    ASSERT_EQ(waitpid(station->pid, &status, WNOHANG), 0) << "the station ended: " << Log();
    EXPECT_TRUE(AnswersItsHangCheck(frame)) << Log();
    ASSERT_TRUE(SendMessageA(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str())));
    EXPECT_EQ(TitleOf(frame), title);
    std::printf("%d messages sent, %d answered within their time-out\n", sent.load(),
                answered.load());
    CloseWithAshcombe(*station);
}

// Started under the usual soft limit of 1,024 open files, the station runs with the hard one.
TEST_F(OtherProcessesTest, TheStationRaisesItsOpenFileLimitToTheHardOne) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max <= 1024) GTEST_SKIP() << "the hard limit is " << saved.rlim_max;
    rlimit low = saved;
    low.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    auto station = StartStation();  // inherits the lowered limit
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    std::string soft, hard;
    ASSERT_TRUE(Eventually([&] {
        std::ifstream limits("/proc/" + std::to_string(station->pid) + "/limits");
        for (std::string line; std::getline(limits, line);)
            if (line.rfind("Max open files", 0) == 0) {
                std::istringstream(line.substr(std::strlen("Max open files"))) >> soft >> hard;
                return soft == hard;
            }
        return false;
    })) << soft
        << " of " << hard;
    EXPECT_EQ(hard, std::to_string(saved.rlim_max));
    CloseWithAshcombe(*station);
}

}  // namespace
}  // namespace station_e2e
