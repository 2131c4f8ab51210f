/*
 * Holds one session entry in memory and turns it into a single appended line when the session
 * ends. OpenEntry records the start time, the formatted date and time and the names; CloseEntry
 * takes the duration from the same replaceable clock, cleans the fields and writes them. Nothing
 * reaches the disk between the two calls, so an entry that is never closed leaves no line.
 */
#include "apps/Wardmere/Session/UserTaskLog.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "Anvelle/Logger.h"
#include "Anvelle/QuellinResultCodeUtils.h"
#include "Anvelle/StringUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxPaths.h"
#include "Gallwent/GallwentRecords.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

UserTaskLog g_userTaskLog;

namespace {
// A function-local static is built on first use, so the clock does not depend on the order in
// which globals are built. The reference lets SetClockForTests replace it.
std::function<std::time_t()>& Clock() {
    static std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    return clock;
}
// The last field keeps its commas (the reader keeps the rest of the line there), but a line
// break in it would still start a forged line.
std::string LineSafe(std::string text) {
    StringUtils::GlobalReplace(text, "\r", " ");
    StringUtils::GlobalReplace(text, "\n", " ");
    return text;
}
// A last line cut short (power loss, a full disk) has no line end: the next entry must not be
// glued onto it, or the reader would take both for one line and lose the new one.
bool LastLineIsCut(const std::filesystem::path& file) {
    // Opening at the end makes tellg the file size; a missing or empty file has no line to
    // complete.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) return false;
    in.seekg(-1, std::ios::end);
    char last = '\n';
    in.get(last);
    return in && last != '\n';
}
}  // namespace

void UserTaskLog::SetClockForTests(std::function<std::time_t()> clock) {
    // An empty function brings the real clock back.
    Clock() = clock ? std::move(clock) : [] { return std::time(nullptr); };
}

UserTaskLog::UserTaskLog() {
    WM_DETACH_FROM_SEQUENCE(m_uiThread);
}

std::filesystem::path UserTaskLog::LogFolder() {
    return QxPaths::PathStr(QXHPath::QXHPATH_PROGRAM_DATA, false) / "Wardmere" / "log";
}

std::filesystem::path UserTaskLog::LogFile() {
    return LogFolder() / "userTaskLog.txt";
}

std::string UserTaskLog::CleanNameField(std::string text) {
    StringUtils::GlobalReplace(text, ",", " ");
    StringUtils::GlobalReplace(text, "\r", " ");
    StringUtils::GlobalReplace(text, "\n", " ");
    return text;
}

std::string UserTaskLog::FormatDuration(std::uint32_t d) {
    char text[64];
    // Hours are not wrapped into days: 3725 gives "01h  02m  05s" and 360000 gives "100h  00m
    // 00s".
    std::snprintf(text, sizeof text, "%02uh  %02um  %02us", d / 3600, (d / 60) % 60, d % 60);
    return text;
}

void UserTaskLog::OpenEntry(const OutboundConnectionResult& result, const std::string& userName) {
    WM_CHECK_SEQUENCE(m_uiThread);
    QxhVerify(!m_isOpen, "!m_isOpen", __FILE__, __LINE__, nullptr);
    m_isOpen = true;
    const std::time_t now = Clock()();
    std::tm local{};
    if (QxhVerify(localtime_r(&now, &local) != nullptr, "pLocalTime", __FILE__, __LINE__,
                  nullptr)) {
        char date[40], time[40];  // room for any int the fields may hold
        // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 125 is written as 25.
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                      local.tm_year + 1900 - 2000);
        std::snprintf(time, sizeof time, "%02d:%02d", local.tm_hour, local.tm_min);
        m_date = date;
        m_time = time;
    }
    m_startTime = now;
    m_userName = userName;
    m_friendlyName = "Unknown";
    m_officialName = result.remoteName;
    m_sessionId = result.sipSessionId;
}

bool UserTaskLog::CloseEntry(const SessionResult* result) {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (!m_isOpen) return false;
    const std::filesystem::path folder = LogFolder();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        // A failure here is only logged; the open below then decides the return value.
        if (ec)
            QX_LOG("ERROR: Failed to create directory (%s) due to error: %s", folder.c_str(),
                   ec.message().c_str());
    }
    // Tested before the append, because afterwards the last byte would be the new line's own LF.
    const bool cut = LastLineIsCut(LogFile());
    std::ofstream file(LogFile(), std::ios::app);
    const bool open = file.is_open();
    if (QxhVerify(open, "masterLogFile.is_open()", __FILE__, __LINE__, nullptr)) {
        const std::uint32_t duration = static_cast<std::uint32_t>(Clock()() - m_startTime);
        std::string version, build;
        if (!QxInfoUtil::GetVersionString(version, build, ""))
            QxhVerify(false, "QxInfoUtil::GetVersionString( strVersion, strBuild )", __FILE__,
                      __LINE__, nullptr);
        const char* reason =
            QuellinResultCodeUtils::ResultCodeToString(result ? result->resultCode : 0);
        // A null reason is reported but still written as an empty field, so the reader finds the
        // session id in its usual place.
        QxhVerify(reason != nullptr, "pReasonStr", __FILE__, __LINE__, nullptr);
        if (cut) file << "\r\n";
        file << CleanNameField(m_userName) << ", " << CleanNameField(m_friendlyName) << ", "
             << CleanNameField(m_officialName) << ", " << m_date << ", " << m_time << ", "
             << FormatDuration(duration) << ", " << version << ", " << (reason ? reason : "")
             << ", " << LineSafe(m_sessionId) << "\r\n";
    }
    // The entry ends even if the file could not be opened: its line is given up, and the next
    // OpenEntry finds no entry still open.
    m_isOpen = false;
    return open;
}
