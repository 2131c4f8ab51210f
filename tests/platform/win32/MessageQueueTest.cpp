#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "tests/support/Deadline.h"
#include "win32/Clock.h"
#include "win32/Sync.h"
#include "win32/Window.h"

namespace {

constexpr UINT WM_TEST_RECORD = WM_APP + 1;
constexpr UINT WM_TEST_DOUBLE = WM_APP + 2;
constexpr UINT WM_TEST_HANG = WM_APP + 3;
constexpr UINT WM_TEST_SEND_BACK = WM_APP + 4;

// What the test window saw; written on the owner thread only.
struct Seen {
    std::atomic<DWORD> thread{0};
    std::atomic<int> records{0};
    std::atomic<LPARAM> lastLParam{0};
    std::atomic<int> timers{0};
    std::atomic<int> paints{0};
    std::atomic<bool> destroyed{false};
    HWND sendBackTo = nullptr;
};
Seen* g_seen = nullptr;

LRESULT CALLBACK_TestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TEST_RECORD:
            g_seen->thread = GetCurrentThreadId();
            g_seen->records++;
            g_seen->lastLParam = lParam;
            return 0;
        case WM_TEST_DOUBLE:
            return static_cast<LRESULT>(wParam * 2);
        case WM_TEST_HANG:
            Sleep(static_cast<DWORD>(wParam));
            g_seen->records++;
            return 1;
        case WM_TEST_SEND_BACK:
            // Sends to the window of the thread that is waiting on us.
            return SendMessageA(g_seen->sendBackTo, WM_TEST_DOUBLE, wParam, 0) + 1;
        case WM_TIMER:
            g_seen->timers++;
            return 0;
        case WM_PAINT:
            g_seen->paints++;
            return 0;
        case WM_DESTROY:
            g_seen->destroyed = true;
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RegisterTestClass() {
    static bool done = [] {
        WNDCLASSA wc;
        wc.lpfnWndProc = CALLBACK_TestProc;
        wc.lpszClassName = "WmTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(done);
}

// A window on its own thread that runs a message loop until WM_QUIT.
class WindowThread {
public:
    WindowThread() {
        RegisterTestClass();
        std::promise<HWND> created;
        auto future = created.get_future();
        m_thread = std::thread([&created, this] {
            HWND hwnd = CreateWindowExA(0, "WmTestWindow", "worker", 0, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
            m_threadId = GetCurrentThreadId();
            created.set_value(hwnd);
            win32::RunMessageLoop();
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        });
        m_hwnd = future.get();
    }
    ~WindowThread() { Stop(); }
    void Stop() {
        if (m_thread.joinable()) {
            win32::PostTask(m_threadId, [] { PostQuitMessage(0); });
            m_thread.join();
        }
    }
    HWND Hwnd() const { return m_hwnd; }
    DWORD ThreadId() const { return m_threadId; }

private:
    std::thread m_thread;
    HWND m_hwnd = nullptr;
    DWORD m_threadId = 0;
};

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClass();
        g_seen = &m_seen;
    }
    void TearDown() override { g_seen = nullptr; }
    HWND MakeLocalWindow() {
        return CreateWindowExA(0, "WmTestWindow", "local", 0, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    }
    Seen m_seen;
};

TEST_F(MessageQueueTest, PostFromAnotherThreadRunsOnOwnerThread) {
    WindowThread owner;
    std::thread poster([&] { EXPECT_TRUE(PostMessageA(owner.Hwnd(), WM_TEST_RECORD, 0, 77)); });
    poster.join();
    for (int i = 0; i < 200 && m_seen.records == 0; ++i) Sleep(5);
    EXPECT_EQ(m_seen.records, 1);
    EXPECT_EQ(m_seen.thread, owner.ThreadId());
    EXPECT_EQ(m_seen.lastLParam, 77);
}

TEST_F(MessageQueueTest, PostedMessagesKeepTheirOrder) {
    HWND hwnd = MakeLocalWindow();
    for (LPARAM i = 1; i <= 5; ++i) PostMessageA(hwnd, WM_TEST_RECORD, 0, i);
    MSG msg;
    std::vector<LPARAM> order;
    while (PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)) order.push_back(msg.lParam);
    EXPECT_EQ(order, (std::vector<LPARAM>{1, 2, 3, 4, 5}));
    DestroyWindow(hwnd);
}

TEST_F(MessageQueueTest, CrossThreadSendReturnsHandlerResult) {
    WindowThread owner;
    EXPECT_EQ(SendMessageA(owner.Hwnd(), WM_TEST_DOUBLE, 21, 0), 42);
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutA(owner.Hwnd(), WM_TEST_DOUBLE, 5, 0, SMTO_NORMAL, 1000, &result),
              0);
    EXPECT_EQ(result, 10u);
}

TEST_F(MessageQueueTest, SendsBackToTheWaitingThreadDoNotDeadlock) {
    WindowThread owner;
    HWND mine = MakeLocalWindow();
    m_seen.sendBackTo = mine;
    // The owner's handler sends to our window while we wait for it.
    EXPECT_EQ(SendMessageA(owner.Hwnd(), WM_TEST_SEND_BACK, 4, 0), 9);
    DestroyWindow(mine);
}

TEST_F(MessageQueueTest, SendTimeoutToHungThreadReturnsAfterTimeout) {
    WindowThread owner;
    // Keep the owner busy for 400 ms, then send with a 100 ms time-out.
    PostMessageA(owner.Hwnd(), WM_TEST_HANG, 400, 0);
    Sleep(20);
    const auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 123;
    EXPECT_EQ(SendMessageTimeoutA(owner.Hwnd(), WM_TEST_HANG, 0, 0, SMTO_NORMAL, 100, &result), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
    EXPECT_GE(elapsed, std::chrono::milliseconds(90));
    EXPECT_LT(elapsed, std::chrono::milliseconds(350));
    // The abandoned send is dropped: only the posted hang ran.
    Sleep(500);
    EXPECT_EQ(SendMessageA(owner.Hwnd(), WM_TEST_DOUBLE, 1, 0), 2);
    EXPECT_EQ(m_seen.records, 1);
}

TEST_F(MessageQueueTest, PostAndSendToDeadWindowsFail) {
    HWND hwnd = MakeLocalWindow();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(m_seen.destroyed);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageA(hwnd, WM_TEST_RECORD, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SendMessageTimeoutA(hwnd, WM_TEST_DOUBLE, 1, 0, SMTO_NORMAL, 100, nullptr), 0);

    // A window whose thread ended is gone too.
    HWND orphan = nullptr;
    std::thread([&] { orphan = MakeLocalWindow(); }).join();
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_FALSE(PostMessageA(orphan, WM_TEST_RECORD, 0, 0));
}

TEST_F(MessageQueueTest, OnlyTheOwnerThreadDestroysAWindow) {
    WindowThread owner;
    BOOL destroyed = TRUE;
    std::thread([&] { destroyed = DestroyWindow(owner.Hwnd()); }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(IsWindow(owner.Hwnd()));
}

TEST_F(MessageQueueTest, TimerFiresOnTheManualClockAndStopsWhenKilled) {
    auto clock = std::make_shared<win32::ManualClock>();
    win32::ScopedClock scoped(clock);
    HWND hwnd = MakeLocalWindow();
    ASSERT_EQ(SetTimer(hwnd, 7, 1000, nullptr), 7u);
    win32::PumpPendingMessages();
    EXPECT_EQ(m_seen.timers, 0);
    clock->Advance(999);
    win32::PumpPendingMessages();
    EXPECT_EQ(m_seen.timers, 0);
    clock->Advance(1);
    win32::PumpPendingMessages();
    EXPECT_EQ(m_seen.timers, 1);
    // Several missed periods give one WM_TIMER, as on Windows.
    clock->Advance(5000);
    win32::PumpPendingMessages();
    EXPECT_EQ(m_seen.timers, 2);
    EXPECT_TRUE(KillTimer(hwnd, 7));
    clock->Advance(5000);
    win32::PumpPendingMessages();
    EXPECT_EQ(m_seen.timers, 2);
    EXPECT_FALSE(KillTimer(hwnd, 7));
    DestroyWindow(hwnd);
}

TEST_F(MessageQueueTest, ManualClockWakesAWaitingLoopAndDrivesTickCount) {
    auto clock = std::make_shared<win32::ManualClock>(5000);
    win32::ScopedClock scoped(clock);
    EXPECT_EQ(GetTickCount(), 5000u);
    static std::atomic<int> fired{0};
    fired = 0;
    std::atomic<DWORD> tid{0};
    std::thread loop([&] {
        tid = GetCurrentThreadId();
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            if (++fired == 1) PostQuitMessage(3);
        });
        EXPECT_EQ(win32::RunMessageLoop(), 3);
    });
    while (!tid) Sleep(1);
    Sleep(30);
    EXPECT_EQ(fired, 0);  // the real time passing does not move the manual clock
    clock->Advance(50);
    loop.join();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(GetTickCount64(), 5050u);
}

TEST_F(MessageQueueTest, PostTaskRunsOnTheTargetLoopAndFailsForUnknownThreads) {
    WindowThread owner;
    std::promise<DWORD> ranOn;
    ASSERT_TRUE(win32::PostTask(owner.ThreadId(), [&] { ranOn.set_value(GetCurrentThreadId()); }));
    EXPECT_EQ(ranOn.get_future().get(), owner.ThreadId());
    DWORD ended = 0;
    std::thread([&] {
        win32::EnsureMessageQueue();
        ended = GetCurrentThreadId();
    }).join();
    bool ran = false;
    EXPECT_FALSE(win32::PostTask(ended, [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(MessageQueueTest, PumpUntilSleepsUntilWokenOrATimerIsDue) {
    win32::EnsureMessageQueue();
    const DWORD self = GetCurrentThreadId();
    // Another thread makes the condition true and wakes the loop without posting anything.
    std::atomic<bool> ready{false};
    std::thread other([&] {
        ready = true;
        EXPECT_TRUE(win32::WakeMessageQueue(self));
    });
    EXPECT_TRUE(win32::PumpUntil([&] { return ready.load(); }, 5000));
    other.join();
    // A timer coming due ends the sleep: its WM_TIMER runs and makes the condition true.
    static std::atomic<bool> fired;
    fired = false;
    const UINT_PTR timer =
        SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { fired = true; });
    EXPECT_TRUE(win32::PumpUntil([] { return fired.load(); }, 5000));
    KillTimer(nullptr, timer);
    // Nothing wakes it: the bound ends the wait.
    EXPECT_FALSE(win32::PumpUntil([] { return false; }, 20));
    DWORD ended = 0;
    std::thread([&] {
        win32::EnsureMessageQueue();
        ended = GetCurrentThreadId();
    }).join();
    EXPECT_FALSE(win32::WakeMessageQueue(ended));
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessages) {
    HWND hwnd = MakeLocalWindow();
    PostQuitMessage(9);
    PostMessageA(hwnd, WM_TEST_RECORD, 0, 1);
    EXPECT_EQ(win32::RunMessageLoop(), 9);
    EXPECT_EQ(m_seen.records, 1);
    DestroyWindow(hwnd);
}

// An invalidated window gets one WM_PAINT however often it was invalidated, after the posted
// messages; UpdateWindow paints at once, and only a window waiting for its paint.
TEST_F(MessageQueueTest, InvalidatedWindowsArePaintedOnceAfterPostedMessages) {
    HWND first = MakeLocalWindow();
    HWND second = MakeLocalWindow();
    EXPECT_TRUE(InvalidateRect(first, nullptr, FALSE));
    EXPECT_TRUE(InvalidateRect(second, nullptr, TRUE));
    EXPECT_TRUE(InvalidateRect(first, nullptr, FALSE));
    PostMessageA(first, WM_TEST_RECORD, 0, 1);
    MSG msg;
    std::vector<std::pair<HWND, UINT>> order;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.emplace_back(msg.hwnd, msg.message);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {first, WM_TEST_RECORD}, {first, WM_PAINT}, {second, WM_PAINT}}));
    EXPECT_EQ(m_seen.paints, 2);

    EXPECT_TRUE(UpdateWindow(first));  // valid: nothing to paint
    EXPECT_EQ(m_seen.paints, 2);
    InvalidateRect(first, nullptr, FALSE);
    EXPECT_TRUE(UpdateWindow(first));
    EXPECT_EQ(m_seen.paints, 3);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // painted: none queued

    InvalidateRect(second, nullptr, FALSE);
    DestroyWindow(second);  // a destroyed window's paint is dropped
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(UpdateWindow(second));
    DestroyWindow(first);
}

// Another thread's invalidation wakes the owner's loop, which paints on its own thread.
TEST_F(MessageQueueTest, AnInvalidationFromAnotherThreadWakesTheOwnersLoop) {
    WindowThread owner;
    EXPECT_TRUE(InvalidateRect(owner.Hwnd(), nullptr, FALSE));
    EXPECT_TRUE(
        testing_support::WaitUntil([&] { return m_seen.paints == 1; }, std::chrono::seconds(10)));
}

TEST_F(MessageQueueTest, RegisteredMessagesAreStableAndCaseInsensitive) {
    const UINT a = RegisterWindowMessageA("Wardmere.TestMessage");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("wardmere.testmessage"), a);
    EXPECT_NE(RegisterWindowMessageA("Wardmere.OtherMessage"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST_F(MessageQueueTest, WindowStateIsReadableData) {
    HWND hwnd = CreateWindowExA(0, "WmTestWindow", "Title", WS_VISIBLE, 10, 20, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    char text[16];
    EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof(text)), 5);
    EXPECT_STREQ(text, "Title");
    EXPECT_EQ(GetWindowTextA(hwnd, text, 3), 2);  // truncated, still terminated
    EXPECT_STREQ(text, "Ti");
    EXPECT_TRUE(SetWindowTextA(hwnd, "Other"));
    EXPECT_EQ(GetWindowTextLengthA(hwnd), 5);
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
    EXPECT_TRUE(MoveWindow(hwnd, 0, 0, 50, 40, TRUE));
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_FALSE(EnableWindow(hwnd, FALSE));
    EXPECT_FALSE(IsWindowEnabled(hwnd));
    EXPECT_TRUE(EnableWindow(hwnd, TRUE));
    EXPECT_EQ(FindWindowA("wmtestwindow", "Other"), hwnd);
    EXPECT_EQ(FindWindowA(nullptr, "Nobody"), nullptr);
    HWND child = CreateWindowExA(0, "WmTestWindow", "", WS_CHILD, 0, 0, 1, 1, hwnd,
                                 reinterpret_cast<HMENU>(1234), nullptr, nullptr);
    EXPECT_EQ(GetDlgItem(hwnd, 1234), child);
    EXPECT_EQ(GetParent(child), hwnd);
    ShowWindow(hwnd, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));  // hidden with its parent
    const size_t before = win32::LiveWindowCount();
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(win32::LiveWindowCount(), before - 2);
}

}  // namespace
