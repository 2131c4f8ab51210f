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
        ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &m_peer));
        for (int i = 0; i < 500 && !m_hwnd; ++i) {
            m_hwnd = FindWindowA("WmPeerWindow", "Peer Station");
            if (!m_hwnd) Sleep(10);
        }
        ASSERT_NE(m_hwnd, nullptr);
    }
    void TearDown() override {
        if (m_peer.hProcess) {
            if (WaitForSingleObject(m_peer.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(m_peer.hProcess, 1);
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

TEST(RemotePeerCheck, OnlyOurOwnUserIsAccepted) {
    EXPECT_TRUE(win32::IsAcceptedPeerUid(geteuid()));
    EXPECT_FALSE(win32::IsAcceptedPeerUid(geteuid() + 1));
}

}  // namespace
