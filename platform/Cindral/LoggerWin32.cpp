#include "Cindral/LoggerWin32.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <utility>

#include "Brisolt/QxPaths.h"

LoggerWin32::LoggerWin32(const std::string& programName, LogFileBound bound) : m_bound(bound) {
    const auto folder = QxPaths::PathStr(QXHPath::QXHPATH_LOGS, false);
    m_path = folder / (programName.empty() ? std::string("program.log") : programName + ".log");
    {
        std::lock_guard<std::mutex> lock(m_fileMutex);
        OpenLocked();
    }
    if (!m_file) {
        std::fprintf(stderr, "ERROR: Cannot open the log file %s\n", m_path.c_str());
        m_toldUnopened = true;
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

void LoggerWin32::OpenLocked() {
    const int fd =
        ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0) m_file = ::fdopen(fd, "a");
    if (!m_file) {
        if (fd >= 0) ::close(fd);
        return;
    }
    m_inode = info.st_ino;
    m_device = info.st_dev;
}

void LoggerWin32::RotateLocked() {
    // Another process of the program may have the same file open and full: the lock lets one of
    // them turn it, and the other finds the name on a new file and only opens that.
    const int fd = ::fileno(m_file);
    ::flock(fd, LOCK_EX);
    struct stat named {};
    if (::stat(m_path.c_str(), &named) == 0 && named.st_ino == m_inode &&
        named.st_dev == m_device) {
        const auto old = [&](int n) { return m_path.string() + "." + std::to_string(n); };
        std::error_code ignored;
        std::filesystem::remove(old(m_bound.oldFiles), ignored);
        for (int n = m_bound.oldFiles - 1; n >= 1; --n)
            std::filesystem::rename(old(n), old(n + 1), ignored);
        if (m_bound.oldFiles > 0)
            std::filesystem::rename(m_path, old(1), ignored);
        else
            std::filesystem::remove(m_path, ignored);
    }
    ::flock(fd, LOCK_UN);
    std::fclose(m_file);
    m_file = nullptr;
    OpenLocked();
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
    // A file that could not be opened (at the start or after a turn: no descriptor or inode
    // free for a moment) is tried again at each line; standard error hears of it once.
    if (!m_file) OpenLocked();
    if (!m_file) {
        if (!std::exchange(m_toldUnopened, true))
            std::fprintf(stderr, "ERROR: Cannot open the log file %s\n", m_path.c_str());
        return;
    }
    m_toldUnopened = false;
    std::fprintf(m_file, "%s.%03d [%ld] %s(%d) %s: %s\n", stamp, static_cast<int>(millis),
                 static_cast<long>(::syscall(SYS_gettid)), record.file.c_str(), record.line,
                 record.function.c_str(), text.c_str());
    std::fflush(m_file);
    // The file's own size, which counts another process's lines too: a file another process
    // has turned already is full, so this one follows it to the new file at its next line.
    struct stat info {};
    if (::fstat(::fileno(m_file), &info) == 0 &&
        static_cast<std::uintmax_t>(info.st_size) >= m_bound.bytes)
        RotateLocked();
}
