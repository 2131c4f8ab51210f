/*
 * Turns a binary block from the robot into a name, its arguments and optional trailing bytes, and
 * passes them to the derived class's HandleMessage. Blocks of other types, or ones that do not
 * parse, are dropped without a report. A separate locked table maps names to handler functions.
 */
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandler.h"

#include <cstring>

#include <boost/algorithm/string/trim.hpp>

namespace {
bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

void QxRtpInboundMessageHandler::OnInboundMessage(std::uint16_t messageType, std::uint32_t,
                                                  std::uint32_t, const char* payload,
                                                  unsigned int length) {
    if (messageType < 2001 || messageType > 2004) return;
    std::string name, arguments;
    const char* trailingData = nullptr;
    int trailingLength = 0;
    if (ParseMessage(payload, length, name, arguments, trailingData, trailingLength))
        HandleMessage(name, arguments, trailingData, trailingLength);
}

bool QxRtpInboundMessageHandler::ParseMessage(const char* payload, unsigned int length,
                                              std::string& name, std::string& arguments,
                                              const char*& trailingData, int& trailingLength) {
    // The outputs are cleared first, so a false result never leaves values of an earlier message
    // in them.
    name.clear();
    arguments.clear();
    trailingData = nullptr;
    trailingLength = 0;
    if (!payload || length == 0) return false;
    // The search is bounded by length, so the payload need not be terminated beyond the block.
    const void* nul = std::memchr(payload, '\0', length);
    if (!nul) return false;
    const std::size_t textLength = static_cast<const char*>(nul) - payload;
    std::string text(payload, textLength);
    boost::algorithm::trim_if(text, IsWhiteSpace);
    if (text.empty()) return false;

    // For "ss abc", a NUL and two more bytes, length is 9 and textLength 6: trailingLength is 9 -
    // 7 = 2 and the data starts at payload + 7. It points into the caller's block and lives no
    // longer than that.
    trailingLength = static_cast<int>(length - (textLength + 1));
    if (trailingLength != 0) trailingData = payload + textLength + 1;

    const std::size_t split = text.find_first_of(" \t\n");
    if (split == std::string::npos) {
        name = text;
    } else {
        name = text.substr(0, split);
        arguments = text.substr(split);
        boost::algorithm::trim_left_if(arguments, IsWhiteSpace);
    }
    return true;
}

void InboundMessageTable::Register(const std::string& name, Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[name] = std::move(handler);
}

bool InboundMessageTable::Call(const std::string& name, const std::string& arguments,
                               const char* trailingData, int trailingLength) const {
    // The handler is copied and then called without the lock, so it may itself call Register or
    // Call.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_handlers.find(name);
        if (it == m_handlers.end() || !it->second) return false;
        handler = it->second;
    }
    handler(arguments, trailingData, trailingLength);
    return true;
}
