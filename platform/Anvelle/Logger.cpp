#include "Anvelle/Logger.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<Logger*> g_processLogger{nullptr};
}

Logger::Logger() {
    Logger* expected = nullptr;
    g_processLogger.compare_exchange_strong(expected, this);
}

Logger::~Logger() {
    Logger* self = this;
    g_processLogger.compare_exchange_strong(self, nullptr);
}

Logger* Logger::Instance() {
    return g_processLogger.load();
}

void Logger::LogFormat(const char* file, int line, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(size));
    }
    va_end(args);
    LogText(file, line, function, text);
}

void Logger::LogText(const char* file, int line, const char* function, const std::string& text) {
    LogRecord record{Anvelle::BaseName(file), line, function ? function : "",
                     Anvelle::EscapeControlCharacters(text)};
    Dispatch(record);
}

int Logger::AddSink(Sink sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int id = m_nextSinkId++;
    m_sinks.emplace_back(id, std::make_shared<SinkEntry>(std::move(sink)));
    return id;
}

void Logger::RemoveSink(int id) {
    std::shared_ptr<SinkEntry> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
            if (it->first == id) {
                removed = std::move(it->second);
                m_sinks.erase(it);
                break;
            }
    }
    if (!removed) return;
    // Another thread may have taken the sink before it left the list: wait for that call to
    // end, and mark it so that a call not yet begun does nothing.
    std::lock_guard<std::recursive_mutex> calling(removed->calling);
    removed->removed = true;
}

void Logger::Dispatch(const LogRecord& record) {
    // The sinks run outside the list's lock, so a slow sink does not hold up AddSink and
    // RemoveSink of the others.
    std::vector<std::shared_ptr<SinkEntry>> sinks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_sinks) sinks.push_back(entry.second);
    }
    for (const auto& entry : sinks) {
        std::lock_guard<std::recursive_mutex> calling(entry->calling);
        if (!entry->removed) entry->sink(record);
    }
}

namespace Anvelle {

std::string EscapeControlCharacters(const std::string& text) {
    size_t end = text.size();
    // The line end closing a format stays: the file sink ends every record with one anyway.
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    std::string out;
    out.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                static const char digits[] = "0123456789abcdef";
                out += "\\x";
                out += digits[c >> 4];
                out += digits[c & 15];
            }
        }
    }
    return out + text.substr(end);
}

std::string BaseName(const char* file) {
    if (!file) return {};
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

std::string QualifiedFunctionName(const char* prettyFunction) {
    if (!prettyFunction) return {};
    const std::string text = prettyFunction;
    // The argument list starts at the first '(' outside template brackets that follows a name.
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth == 0) {
            // "operator()" keeps its first pair of brackets.
            if (i >= 8 && text.compare(i - 8, 8, "operator") == 0 && i + 1 < text.size() &&
                text[i + 1] == ')') {
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    std::string head = text.substr(0, open);
    // The name starts after the last blank outside template brackets (return type before it).
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == ' ' && depth == 0)
            start = i + 1;
    }
    std::string name = head.substr(start);
    // Drop template arguments of the function itself ("ReadValue<int>").
    if (!name.empty() && name.back() == '>') {
        int d = 0;
        for (size_t i = name.size(); i-- > 0;) {
            if (name[i] == '>')
                ++d;
            else if (name[i] == '<' && --d == 0) {
                name.resize(i);
                break;
            }
        }
    }
    while (!name.empty() && (name.front() == '*' || name.front() == '&')) name.erase(0, 1);
    return name;
}

}  // namespace Anvelle
