#include <gtest/gtest.h>

#include <string>

#include "support/TempProductRoot.h"
#include "win32/Process.h"
#include "win32/RemoteWindows.h"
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

TEST(RemotePeerCheck, OnlyOurOwnUserIsAccepted) {
    EXPECT_TRUE(win32::IsAcceptedPeerUid(geteuid()));
    EXPECT_FALSE(win32::IsAcceptedPeerUid(geteuid() + 1));
}

}  // namespace
