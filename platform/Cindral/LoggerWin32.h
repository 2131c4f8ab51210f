#pragma once
// The process logger of a program: every record goes to the log file
// <logs folder>/<program>.log (QxPaths id QXHPATH_LOGS, owner-only) as one line
//   2026-12-16 04:30:00.123 [thread id] File.cpp(123) Class::Method: text
// and to every other sink (tests add a LogCapture).
// Lifetime: the program makes one object early (before anything logs) and keeps it until exit;
// while it lives it is the process logger (Logger::Instance(), LoggerWin32::inst()).

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "Anvelle/Logger.h"

class LoggerWin32 : public Logger {
public:
    explicit LoggerWin32(const std::string& programName);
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

    std::filesystem::path m_path;
    int m_sinkId = 0;
    mutable std::mutex m_fileMutex;  // guards m_file and m_authToken
    std::FILE* m_file = nullptr;
    std::string m_authToken;
};
