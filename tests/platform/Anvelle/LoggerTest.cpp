#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"

namespace {
struct Widget {
    template <typename T>
    static void Run(T) {
        QX_LOG("value %d", 7);
    }
    void Enter() { QX_LOG_ENTER(); }
};
}  // namespace

TEST(QualifiedFunctionName, ExtractsClassAndMethod) {
    const struct {
        const char* pretty;
        const char* expected;
    } cases[] = {
        {"bool IniUtils::ReadValue(const std::filesystem::path&, T*) [with T = int]",
         "IniUtils::ReadValue"},
        {"void MainFrame::OnTimer(UINT_PTR)", "MainFrame::OnTimer"},
        {"std::optional<_Tp> FromString(const std::string&) [with T = long long int]",
         "FromString"},
        {"static std::map<int, std::string> UIManager::Table()", "UIManager::Table"},
        {"A::B<int>::C* A::B<int>::Make(int)", "A::B<int>::Make"},
        {"auto Foo::operator()(int) const", "Foo::operator()"},
        {"main", "main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Anvelle::QualifiedFunctionName(c.pretty), c.expected) << c.pretty;
}

TEST(Logger, CaptureSeesLinesWithSourceAndFunction) {
    LogCapture capture;
    Widget::Run(1);
    Widget{}.Enter();
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "value 7");
    EXPECT_EQ(records[0].file, "LoggerTest.cpp");
    EXPECT_GT(records[0].line, 0);
    EXPECT_EQ(records[0].function, "{anonymous}::Widget::Run");
    EXPECT_EQ(records[1].text, "Enter. ");
}

// A capture or log file may be destroyed right after removing its sink, while another thread is
// still inside that sink: the removal has to wait for the call.
TEST(Logger, RemovingASinkWaitsForItsRunningCallAndEndsLaterOnes) {
    Logger logger;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, removed = false, removedDuringCall = true;
    int calls = 0;
    const int id = logger.AddSink([&](const LogRecord&) {
        std::unique_lock<std::mutex> lock(mutex);
        ++calls;
        entered = true;
        changed.notify_all();
        // Gives an early return of the removal the time to show.
        changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return removed; });
        removedDuringCall = removed;
    });
    std::thread writer([&] { logger.LogText("a.cpp", 1, "f", "in flight"); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    std::thread remover([&] {
        logger.RemoveSink(id);
        std::lock_guard<std::mutex> lock(mutex);
        removed = true;
        changed.notify_all();
    });
    writer.join();
    remover.join();
    EXPECT_FALSE(removedDuringCall);
    logger.LogText("a.cpp", 2, "f", "after");
    EXPECT_EQ(calls, 1);
}

TEST(Verify, ReportsConditionAndCallsHandler) {
    static int handled = 0;
    int reports = 0;
    auto previous = Anvelle::SetVerifyObserver([&](const Anvelle::VerifyReport& r) {
        ++reports;
        EXPECT_EQ(r.condition, "x > 0");
        EXPECT_EQ(r.line, 12u);
    });
    LogCapture capture;
    QxhVerifyFail("x > 0", "/a/b/file.cpp", 12, [] { ++handled; });
    Anvelle::SetVerifyObserver(previous);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(capture.Contains("x > 0"));
}

// Every log line is escaped alike, whatever wrote it: the controls (C0 and C1), the characters
// that reorder or hide what follows them and bytes that are no UTF-8 are written as escapes;
// other text, whatever its script, stays as it is.
TEST(EscapeControlCharacters, EscapesControlsBidirectionalFormattingAndStrayBytesOnly) {
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"ESC \x1b[2J", "ESC \\x1b[2J"},
        {"a\nb\rc\td\x7f", "a\\nb\\rc\\td\\x7f"},
        {"CSI \xC2\x9B"
         "31m, NEL \xC2\x85",
         "CSI \\u009b31m, NEL \\u0085"},
        {"RLO \xE2\x80\xAE"
         "gpj.exe",
         "RLO \\u202egpj.exe"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
         "\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9\xD8\x9C",
         "\\u2066\\u2067\\u2068\\u2069\\u061c"},
        {"LS \xE2\x80\xA8 PS \xE2\x80\xA9", "LS \\u2028 PS \\u2029"},
        // Bytes of no character: a lone C1 byte, an overlong "/", a surrogate, a cut character.
        {"\x9b"
         "31m \xC0\xAF \xED\xA0\x80 \xE2\x80",
         "\\x9b31m \\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x80"},
        // Kept: letters, symbols and joiners of any script.
        {"Sch\xC3\xB6n \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 a\xE2\x80\x8D"
         "b",
         "Sch\xC3\xB6n \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 a\xE2\x80\x8D"
         "b"},
        {"closing line end stays\n", "closing line end stays\n"},
    };
    for (const auto& c : cases) {
        const std::string logged = Anvelle::EscapeControlCharacters(c.text);
        EXPECT_EQ(logged, c.logged) << c.text;
        EXPECT_EQ(Anvelle::EscapeControlCharacters(logged), logged) << "escaped twice: " << c.text;
    }
}
