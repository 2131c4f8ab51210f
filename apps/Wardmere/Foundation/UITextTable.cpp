/*
 * Stores texts with their placeholders intact and substitutes on each read, so a changed
 * placeholder value shows in the next GetText.
 */
#include "apps/Wardmere/Foundation/UITextTable.h"

#include "Anvelle/StringUtils.h"

bool UITextTable::AddTexts(const UITextEntry* entries, int count) {
    if (!entries || count <= 0) return false;
    for (int i = 0; i < count; ++i) m_texts.emplace(entries[i].id, entries[i].text);
    return true;
}

void UITextTable::SetPlaceholder(const std::string& placeholder, const std::string& value) {
    m_placeholders[placeholder] = value;
}

std::string UITextTable::GetText(int id) const {
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : ApplyPlaceholders(it->second);
}

std::string UITextTable::ApplyPlaceholders(const std::string& text) const {
    std::string out = text;
    // Replacements run in turn on the same string, so a value containing a later placeholder is
    // expanded as well.
    for (const auto& [placeholder, value] : m_placeholders) {
        StringUtils::GlobalReplace(out, placeholder, value);
    }
    return out;
}
