#pragma once
// Reads the blank-separated words of a robot's text line, the way every robot-message handler
// takes its line apart.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

// Blank-separated words over a text, with the position after each word (for "the rest").
class RobotLineWords {
public:
    explicit RobotLineWords(const char* text) : m_text(text ? text : "") {}
    bool Next(std::string& word) {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
        if (m_pos >= m_text.size()) return false;
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !IsBlank(m_text[m_pos])) ++m_pos;
        word = m_text.substr(start, m_pos - start);
        return true;
    }
    // The text after the last word read (starting with its separator).
    std::string Rest() const { return m_text.substr(m_pos); }
    bool NextInt(int& value) {
        std::string word;
        const size_t saved = m_pos;
        if (!Next(word) || !ParseInt(word, value)) {
            m_pos = saved;
            return false;
        }
        return true;
    }
    static bool ParseInt(const std::string& word, int& value) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
        value = static_cast<int>(v);
        return true;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    std::string m_text;
    size_t m_pos = 0;
};
