#pragma once
// Collects log records while it lives; makes a process logger when none exists.
// Used by tests to read what was logged.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"

class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    std::vector<LogRecord> Records() const;
    std::vector<std::string> Texts() const;
    // Number of records whose text contains the fragment.
    size_t Count(const std::string& fragment) const;
    bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }
    void Clear();

private:
    std::unique_ptr<Logger> m_ownLogger;  // only when no process logger existed
    Logger* m_logger = nullptr;
    int m_sinkId = 0;
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};
