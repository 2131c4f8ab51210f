#pragma once
// Named robot messages that arrive as typed binary messages (types 2001 to 2004): a text
// "name arguments" ended by a NUL, optionally followed by binary data. The base parses the
// block; a derived class handles the names it knows.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class QxRtpInboundMessageHandler {
public:
    virtual ~QxRtpInboundMessageHandler() = default;

    // Handles a block of one of the types 2001 to 2004; other types are ignored. Call it on
    // the SIP connection manager's thread (the sensor system has no lock).
    void OnInboundMessage(std::uint16_t messageType, std::uint32_t, std::uint32_t,
                          const char* payload, unsigned int length);

    // Splits a block into name, arguments and trailing data. The text (up to the NUL, which
    // must lie within length) is stripped of white space at both ends; the name ends at the
    // first blank, tab or newline, and the arguments are the rest without leading white
    // space. False for no payload, no NUL within the block, or only white space.
    static bool ParseMessage(const char* payload, unsigned int length, std::string& name,
                             std::string& arguments, const char*& trailingData,
                             int& trailingLength);

    virtual void HandleMessage(const std::string& name, const std::string& arguments,
                               const char* trailingData, const int& trailingLength) = 0;

protected:
    std::recursive_mutex m_mutex;  // taken by each handling operation of a derived class
};

// Handlers by message name; nothing in the station registers any, but the table is kept
// for code that handles further names.
class InboundMessageTable {
public:
    using Handler = std::function<void(const std::string& arguments, const char* trailingData,
                                       int trailingLength)>;

    void Register(const std::string& name, Handler handler);
    // Calls the handler of name; false when there is none.
    bool Call(const std::string& name, const std::string& arguments, const char* trailingData,
              int trailingLength) const;

private:
    mutable std::mutex m_mutex;  // guards m_handlers; any thread
    std::map<std::string, Handler> m_handlers;
};
