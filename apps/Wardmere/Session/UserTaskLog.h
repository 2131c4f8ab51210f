#pragma once
// The station's log of finished sessions, "userTaskLog.txt" in <program data>/Wardmere/log:
// one line per session, nine fields joined by ", " (user, friendly name, official name,
// date, time, duration, version, reason, session id). An entry is opened when the media
// engine starts a session and closed (the line appended) when the session ends or the
// application closes. SessionHistory (SessionHistory.h) reads the lines back.
//
// UI thread only; no lock. The file is opened for each line, shared with readers.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "os/SequenceChecker.h"

struct OutboundConnectionResult;
struct SessionResult;

class UserTaskLog {
public:
    UserTaskLog();

    void OpenEntry(const OutboundConnectionResult& result, const std::string& userName);
    // Appends the entry's line; false when no entry was open or the file could not be opened.
    // result null: closed without a session (result code 0).
    bool CloseEntry(const SessionResult* result);
    bool IsOpen() const { return m_isOpen; }

    static std::filesystem::path LogFolder();
    static std::filesystem::path LogFile();
    // A name field: commas, CR and LF become blanks, so a name can neither add fields nor
    // start a new line.
    static std::string CleanNameField(std::string text);
    // "HHh  MMm  SSs" of the elapsed seconds (32-bit unsigned, as written).
    static std::string FormatDuration(std::uint32_t seconds);

    // Tests: the wall clock (seconds since 1970) used by open and close.
    static void SetClockForTests(std::function<std::time_t()> clock);

private:
    bool m_isOpen = false;
    std::time_t m_startTime = 0;
    std::string m_date;
    std::string m_time;
    std::string m_userName;
    std::string m_friendlyName;
    std::string m_officialName;
    std::string m_sessionId;
    // The process's log is made before any thread runs: it belongs to the first that uses it.
    WM_SEQUENCE_CHECKER(m_uiThread);
};

// The process's task log (built before the program starts).
extern UserTaskLog g_userTaskLog;
