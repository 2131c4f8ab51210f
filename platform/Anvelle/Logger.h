#pragma once
// The process logger. Code logs through QX_LOG and friends; when no logger object exists
// (Logger::Instance() is null) nothing is written, which is what shared portable code expects.
// Sinks receive every record: LoggerWin32 adds the log file, tests add a LogCapture.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Anvelle/PageLog.h"

struct LogRecord {
    std::string file;  // source file as given by __FILE__, directories stripped
    int line = 0;
    std::string function;  // "Class::Method"
    std::string text;
};

class Logger {
public:
    using Sink = std::function<void(const LogRecord&)>;

    Logger();
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The process logger, or null when none has been made. The first Logger made becomes the
    // process logger; destroying it clears the slot.
    static Logger* Instance();

    void LogFormat(const char* file, int line, const char* function, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogText(const char* file, int line, const char* function, const std::string& text);

    int AddSink(Sink sink);
    // Once this returns, the sink is not running on any thread and is never called again, so
    // its owner may be destroyed (a record being dispatched elsewhere is waited for).
    void RemoveSink(int id);

    // What pages make the log say is bounded apart from the program's own lines, one limiter
    // for the whole log (QX_LOG_FROM_PAGE).
    Anvelle::PageLogLimiter& PageLines() { return m_pageLines; }

    // Configuration calls of the outside logger; kept so callers can pass their values.
    void Configure(int a, int b, int c) { m_config = {a, b, c}; }

private:
    // One sink; its lock is held while it runs and while it is removed. Recursive: a sink may
    // log through the logger itself.
    struct SinkEntry {
        explicit SinkEntry(Sink s) : sink(std::move(s)) {}
        Sink sink;
        std::recursive_mutex calling;
        bool removed = false;  // guarded by calling
    };

    void Dispatch(const LogRecord& record);

    std::mutex m_mutex;  // guards m_sinks
    std::vector<std::pair<int, std::shared_ptr<SinkEntry>>> m_sinks;
    int m_nextSinkId = 1;
    std::vector<int> m_config;
    Anvelle::PageLogLimiter m_pageLines;
};

namespace Anvelle {
// Every record passes through here, whatever wrote it: a line break or any other control
// character in a value that came from outside (a link, a page, a server, a file, a peer) is
// written as an escape ("\n", "\x1b"), and so are the characters that change how a terminal
// or an editor shows the rest of the line (the C1 controls, the bidirectional marks, embeddings,
// overrides and isolates, the line and paragraph separators: "\u009b", "\u202e") and bytes
// that are no UTF-8 ("\xff"). So no outside text can forge, split, hide or reorder a log line,
// nor reach a terminal that shows the log as one of its control sequences. A line end closing
// the text stays; escaping escaped text changes nothing.
std::string EscapeControlCharacters(const std::string& text);
// "bool IniUtils::ReadValue(...) [with T = int]" -> "IniUtils::ReadValue"
std::string QualifiedFunctionName(const char* prettyFunction);
std::string BaseName(const char* file);
}  // namespace Anvelle

#define QX_LOG(...)                                                                           \
    do {                                                                                      \
        if (Logger* qxLogger_ = Logger::Instance())                                           \
            qxLogger_->LogFormat(__FILE__, __LINE__,                                          \
                                 Anvelle::QualifiedFunctionName(__PRETTY_FUNCTION__).c_str(), \
                                 __VA_ARGS__);                                                \
    } while (0)

#define QX_LOG_TEXT(text)                                                                   \
    do {                                                                                    \
        if (Logger* qxLogger_ = Logger::Instance())                                         \
            qxLogger_->LogText(__FILE__, __LINE__,                                          \
                               Anvelle::QualifiedFunctionName(__PRETTY_FUNCTION__).c_str(), \
                               (text));                                                     \
    } while (0)

#define QX_LOG_ENTER() QX_LOG("%s", "Enter. ")
#define QX_LOG_RETURN() QX_LOG("%s", "Return. ")
