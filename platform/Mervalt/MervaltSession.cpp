// The network manager's session side: command words of the robot's network-management
// messages and the commands the station sends back, recorded for tests.

#include "Mervalt/Mervalt.h"

#include <array>

namespace {
constexpr std::array<const char*, 8> kCommands = {"netMgmt", "status", "info",    "roam",
                                                  "query",   "warn",   "restart", "type"};
}

const char* Mervalt::CommandString(int command) {
    return command >= 0 && command < static_cast<int>(kCommands.size()) ? kCommands[command] : "";
}

int Mervalt::FindCommand(const std::string& word) {
    for (size_t i = 0; i < kCommands.size(); ++i)
        if (word == kCommands[i]) return static_cast<int>(i);
    return -1;
}

bool Mervalt::SendCommand(int command, const char* text, int value) {
    std::lock_guard lock(m_mutex);
    m_sentCommands.push_back(SentCommand{command, text ? text : "", value});
    return m_sessionOpen;
}

void Mervalt::StartSession() {
    std::lock_guard lock(m_mutex);
    m_sessionOpen = true;
}

void Mervalt::CloseSession() {
    std::lock_guard lock(m_mutex);
    m_sessionOpen = false;
    ++m_closedSessions;
    m_adapterChangesThisSession = 0;  // the per-session record of adapter changes starts afresh
}

bool Mervalt::IsSessionOpen() const {
    std::lock_guard lock(m_mutex);
    return m_sessionOpen;
}

std::vector<Mervalt::SentCommand> Mervalt::SentCommands() const {
    std::lock_guard lock(m_mutex);
    return m_sentCommands;
}
