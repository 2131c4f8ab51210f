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

namespace {

// The well-formed UTF-8 character at text[i] (before end): its length and code point; 0 for
// bytes that are no such character (a stray byte, a cut one, an overlong form, a surrogate).
size_t Utf8CharacterAt(const std::string& text, size_t i, size_t end, char32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0) return 0;
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    code = lead & (0x7F >> length);
    if (end - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Characters that change how a terminal or an editor shows what follows them: the C1 controls
// (U+009B starts a terminal's control sequence as ESC [ does), the bidirectional marks,
// embeddings, overrides and isolates (after U+202E a line reads backwards), and the line and
// paragraph separators some viewers break lines at.
bool ChangesTheDisplay(char32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

}  // namespace

std::string EscapeControlCharacters(const std::string& text) {
    size_t end = text.size();
    // The line end closing a format stays: the file sink ends every record with one anyway.
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    std::string out;
    out.reserve(end);
    for (size_t i = 0; i < end;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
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
                default:
                    AppendHex(out, "\\x", c, 2);
            }
            ++i;
            continue;
        }
        // Text beyond ASCII stays as it is when it is well-formed UTF-8 and shows as written;
        // a byte of no character is written as its value, so the file stays UTF-8 throughout.
        char32_t code = 0;
        const size_t length = Utf8CharacterAt(text, i, end, code);
        if (length == 0) {
            AppendHex(out, "\\x", c, 2);
            ++i;
        } else if (ChangesTheDisplay(code)) {
            AppendHex(out, "\\u", static_cast<unsigned>(code), 4);
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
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
