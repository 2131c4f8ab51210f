#include "Cindral/LoggerWin32.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "Brisolt/QxPaths.h"

LoggerWin32::LoggerWin32(const std::string& programName) {
    const auto folder = QxPaths::PathStr(QXHPath::QXHPATH_LOGS, false);
    m_path = folder / (programName.empty() ? std::string("program.log") : programName + ".log");
    const int fd =
        ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) m_file = ::fdopen(fd, "a");
    if (!m_file) {
        if (fd >= 0) ::close(fd);
        std::fprintf(stderr, "ERROR: Cannot open the log file %s\n", m_path.c_str());
    }
    m_sinkId = AddSink([this](const LogRecord& record) { WriteLine(record); });
}

LoggerWin32::~LoggerWin32() {
    RemoveSink(m_sinkId);
    std::lock_guard<std::mutex> lock(m_fileMutex);
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

LoggerWin32* LoggerWin32::inst() {
    return dynamic_cast<LoggerWin32*>(Logger::Instance());
}

void LoggerWin32::PrintLogFunc(const char* text) {
    if (Logger* logger = Logger::Instance())
        logger->LogText(__FILE__, __LINE__, "LoggerWin32::PrintLogFunc", text ? text : "");
}

void LoggerWin32::updateAuthToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    m_authToken = token;
}

bool LoggerWin32::IsFileOpen() const {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    return m_file != nullptr;
}

void LoggerWin32::WriteLine(const LogRecord& record) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string text = record.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();

    std::lock_guard<std::mutex> lock(m_fileMutex);
    if (!m_file) return;
    std::fprintf(m_file, "%s.%03d [%ld] %s(%d) %s: %s\n", stamp, static_cast<int>(millis),
                 static_cast<long>(::syscall(SYS_gettid)), record.file.c_str(), record.line,
                 record.function.c_str(), text.c_str());
    std::fflush(m_file);
}
