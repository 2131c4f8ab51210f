// A closed terminal (SIGHUP), Ctrl+C (SIGINT) and SIGTERM close the station as the close-all
// tool does: the signal's watcher only posts WM_CLOSE to the main window, and the main frame's
// close sequence runs on the UI thread, asking the page first during a session. A signal that
// follows (run.sh forwarding the terminal's) asks nothing more.

#include <signal.h>

#include <algorithm>
#include <set>
#include <utility>

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

namespace {

using cef_engine::TestSurface;
using station_shell_test::StationTest;

// The threads that logged, by the function that logged.
class LoggingThreads {
public:
    LoggingThreads() : m_logger(Logger::Instance()) {
        m_sink = m_logger->AddSink([this](const LogRecord& record) {
            std::lock_guard lock(m_mutex);
            m_seen.emplace(record.function, GetCurrentThreadId());
        });
    }
    ~LoggingThreads() { m_logger->RemoveSink(m_sink); }
    // The threads on which functions whose name starts so logged.
    std::set<DWORD> Of(const std::string& prefix) const {
        std::lock_guard lock(m_mutex);
        std::set<DWORD> threads;
        for (const auto& [function, thread] : m_seen)
            if (function.rfind(prefix, 0) == 0) threads.insert(thread);
        return threads;
    }

private:
    Logger* m_logger;
    int m_sink = 0;
    mutable std::mutex m_mutex;
    std::set<std::pair<std::string, DWORD>> m_seen;
};

class StationCloseSignalsTest : public StationTest, public ::testing::WithParamInterface<int> {};

TEST_P(StationCloseSignalsTest, TheSignalClosesTheMainWindowOnTheUiThread) {
    const int signal = GetParam();
    // A suite run as a shell's background job inherits SIGINT ignored, which the station keeps
    // so; this test is about signals it takes.
    for (const int taken : {signal, SIGTERM}) ::signal(taken, SIG_DFL);
    Start();
    LogCapture log;
    LoggingThreads threads;  // through the process logger, which the capture makes when missing
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    GallwentTestControl::SetConnected(true);

    ASSERT_EQ(kill(getpid(), signal), 0);
    // During a session the close asks the page first (after whatever the session's tick said).
    const auto asked = [&] {
        const auto events = page.Events();
        return std::any_of(events.begin(), events.end(),
                           [](const PageEvent& e) { return e.path == "/app/closed"; });
    };
    ASSERT_TRUE(TestSurface::PumpUntil(asked, std::chrono::seconds(10)));
    EXPECT_FALSE(frame->IsClosing());
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return log.Contains("the station is closing already"); }, std::chrono::seconds(10)));

    // The page ends the session and closes again, as the sample front end does.
    GallwentTestControl::SetConnected(false);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    started = false;
    theApp.PumpMessage();
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(log.Count(": the station closes."), 1u);
    EXPECT_EQ(log.Count("Closing the main window."), 1u);
    const auto events = page.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const PageEvent& e) { return e.path == "/app/closed"; }),
              1);
    // The watcher's thread only handed the close over; the frame ran it on the UI thread.
    const std::set<DWORD> ui{GetCurrentThreadId()};
    EXPECT_EQ(threads.Of("MainFrame::"), ui);
    const std::set<DWORD> watcher = threads.Of("CloseSignals::OnSignal");
    ASSERT_EQ(watcher.size(), 1u);
    EXPECT_NE(*watcher.begin(), GetCurrentThreadId());
}

INSTANTIATE_TEST_SUITE_P(Signals, StationCloseSignalsTest,
                         ::testing::Values(SIGHUP, SIGINT, SIGTERM),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
