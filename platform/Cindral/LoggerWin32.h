#pragma once
// The process logger of a program: every record goes to the log file
// <logs folder>/<program>.log (QxPaths id QXHPATH_LOGS, owner-only) as one line
//   2026-12-16 04:30:00.123 [thread id] File.cpp(123) Class::Method: text
// and to every other sink (tests add a LogCapture).
// The file is bounded: once it holds LogFileBound::bytes it becomes <program>.log.1, the older
// ones move up (.1 to .2, ...), the one beyond LogFileBound::oldFiles goes, and a new file
// starts; so a program's log takes at most (oldFiles + 1) x bytes (40 MiB by default). Lines of
// every thread go whole into one file or the next, none lost at the turn; another process of the
// program writing the same file (a second start) goes on in the file it opened, and the one
// turn of a full file is taken by one of them (an advisory lock on the file).
// Lifetime: the program makes one object early (before anything logs) and keeps it until exit;
// while it lives it is the process logger (Logger::Instance(), LoggerWin32::inst()).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "Anvelle/Logger.h"

struct LogFileBound {
    std::uintmax_t bytes = 8u << 20;
    int oldFiles = 4;
};

class LoggerWin32 : public Logger {
public:
    explicit LoggerWin32(const std::string& programName, LogFileBound bound = {});
    ~LoggerWin32() override;

    // The process logger when it is a LoggerWin32, else null.
    static LoggerWin32* inst();
    // Logging callback for outside helpers: one finished text, logged under "LoggerWin32::PrintLogFunc".
    static void PrintLogFunc(const char* text);

    // Keeps the current auth token for the log upload of the fleet service; it is never written
    // to the log.
    void updateAuthToken(const std::string& token);

    const std::filesystem::path& GetLogFilePath() const { return m_path; }
    bool IsFileOpen() const;

private:
    void WriteLine(const LogRecord& record);
    void OpenLocked();
    void RotateLocked();

    std::filesystem::path m_path;
    const LogFileBound m_bound;
    int m_sinkId = 0;
    mutable std::mutex m_fileMutex;  // guards the open file and m_authToken
    std::FILE* m_file = nullptr;
    std::uintmax_t m_inode = 0, m_device = 0;  // which file m_file is
    std::string m_authToken;
    bool m_toldUnopened = false;  // standard error was told the file cannot be opened
};
