/*
 * Runs a window on a thread of its own and checks that messages posted and sent from the test
 * thread reach it, and that a destroyed or null handle is refused with a warning. The window
 * procedure notes the handling thread and the parameter in two atomics, which the test compares
 * once the owner thread has been joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Cindral/QXHMsg.h"
#include "win32/Window.h"

namespace {

std::atomic<std::thread::id> g_handledOn;
std::atomic<WPARAM> g_wParam{0};

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == QXHMSG_PROCESS_CEF_MESSAGE) {
        g_handledOn = std::this_thread::get_id();
        g_wParam = wParam;
        return 0;
    }
    if (message == WM_USER + 2) return 42;
    if (message == WM_USER + 3) {
        // Windows are destroyed by the thread that owns them, so the test asks for it by message.
        // The quit message then ends the loop, without which join would wait forever.
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(QXHMsg, PostAndSendReachTheOwnerThreadAndDeadWindowsFail) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "QXHMsgTestWindow";
    RegisterClassA(&windowClass);

    std::promise<HWND> created;
    std::thread::id ownerId;
    std::thread owner([&] {
        HWND hwnd = CreateWindowExA(0, "QXHMsgTestWindow", "test", 0, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
        created.set_value(hwnd);
        win32::RunMessageLoop();
    });
    ownerId = owner.get_id();
    // Waits until the window exists, so nothing is posted too early.
    const HWND hwnd = created.get_future().get();
    ASSERT_NE(hwnd, nullptr);

    EXPECT_TRUE(QXHMsg::Post(hwnd, QXHMSG_PROCESS_CEF_MESSAGE, 7, 0));
    EXPECT_EQ(QXHMsg::Send(hwnd, WM_USER + 2, 0, 0), 42);
    EXPECT_TRUE(QXHMsg::Post(hwnd, WM_USER + 3, 0, 0));  // handled after the first post
    owner.join();
    EXPECT_EQ(g_handledOn.load(), ownerId);
    EXPECT_EQ(g_wParam.load(), 7u);
    // Started only now, so that the count covers just the three refused calls.
    LogCapture capture;
    EXPECT_FALSE(QXHMsg::Post(hwnd, WM_USER + 2, 0, 0));
    EXPECT_FALSE(QXHMsg::Post(nullptr, WM_USER + 2, 0, 0));
    EXPECT_EQ(QXHMsg::Send(nullptr, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(capture.Count("WARNING: "), 3u);
}

}  // namespace
