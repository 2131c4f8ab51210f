/*
 * Keeps the payload records behind random tokens. Add files a record under a fresh token,
 * PostToken sends it, and Remove hands it back once, if message and type match. One mutex guards
 * the map, as Add can run on any thread.
 */
#include "apps/Wardmere/Core/MessagePayloads.h"

#include <random>

#include "Anvelle/Logger.h"
#include "Cindral/QXHMsg.h"

MessagePayloads& MessagePayloads::Process() {
    static MessagePayloads registry;
    return registry;
}

MessagePayloads::Token MessagePayloads::Add(UINT message, std::type_index type, Record record) {
    // Unguessable, so a value posted from outside practically never names a live record.
    static std::random_device source;
    std::lock_guard<std::mutex> lock(m_mutex);
    Token token = 0;
    // 0 means null and a live token must stay unique, so either is drawn again.
    while (token == 0 || m_entries.count(token))
        token = (static_cast<Token>(source()) << 32) ^ static_cast<Token>(source());
    m_entries.emplace(token, Entry{message, type, std::move(record)});
    return token;
}

MessagePayloads::Record MessagePayloads::Remove(UINT message, std::type_index type, Token token) {
    Record none(nullptr, [](void*) {});
    if (token == 0) return none;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(token);
    // Message and type are checked before the erase, so a mismatched token stays registered for
    // its rightful handler.
    if (found == m_entries.end() || found->second.message != message ||
        found->second.type != type) {
        QX_LOG("WARNING: Ignored message 0x%x with an unknown payload token.", message);
        return none;
    }
    Record record = std::move(found->second.record);
    // The record is moved out first, since erase destroys the entry.
    m_entries.erase(found);
    return record;
}

bool MessagePayloads::PostToken(HWND hwnd, UINT message, Token wParam, Token lParam) {
    return QXHMsg::Post(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) !=
           FALSE;
}

size_t MessagePayloads::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
