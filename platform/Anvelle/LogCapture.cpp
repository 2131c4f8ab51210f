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
