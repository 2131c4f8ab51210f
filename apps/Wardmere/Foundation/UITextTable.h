#pragma once
// User-visible texts by id, with placeholders ("<Robot>", "<KzFull>", ...) replaced on every
// read. Filled once at start-up on the UI thread, read-only afterwards; no lock.

#include <map>
#include <string>

struct UITextEntry {
    int id;
    std::string text;
};

class UITextTable {
public:
    // False for null rows or a count of 0; otherwise adds every row whose id is new (the first
    // text given for an id stays).
    bool AddTexts(const UITextEntry* entries, int count);
    // Adds the placeholder or replaces its value.
    void SetPlaceholder(const std::string& placeholder, const std::string& value);
    // The text with placeholders applied; empty for an unknown id.
    std::string GetText(int id) const;
    // One global replace per placeholder, in byte order of the placeholders.
    std::string ApplyPlaceholders(const std::string& text) const;

private:
    std::map<int, std::string> m_texts;
    std::map<std::string, std::string> m_placeholders;
};
