#include "Anvelle/LogCapture.h"

LogCapture::LogCapture() {
    m_logger = Logger::Instance();
    if (!m_logger) {
        m_ownLogger = std::make_unique<Logger>();
        m_logger = m_ownLogger.get();
    }
    m_sinkId = m_logger->AddSink([this](const LogRecord& record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(record);
    });
}

LogCapture::~LogCapture() {
    m_logger->RemoveSink(m_sinkId);
    // A logger made here stays the process logger: threads that are still running (an engine's
    // IO thread, say) may be logging through it after this capture ends.
    // Never destroyed, not even at exit: a detached thread may still log while exit runs.
    if (m_ownLogger) {
        static auto* keptMutex = new std::mutex;
        static auto* kept = new std::vector<std::unique_ptr<Logger>>;
        std::lock_guard<std::mutex> lock(*keptMutex);
        kept->push_back(std::move(m_ownLogger));
    }
}

std::vector<LogRecord> LogCapture::Records() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> texts;
    for (const auto& record : Records()) texts.push_back(record.text);
    return texts;
}

size_t LogCapture::Count(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& record : Records())
        if (record.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.clear();
}
