#pragma once
// The station's own command-line options: user name, the endpoint to connect to (official
// name or robot number), the peer's user-agent text and the multi-party role. Reads them from
// the program's argument text and builds such texts for restarts and desktop shortcuts.

#include <string>

class CommandLineOptions {
public:
    // commandLine: the program's arguments after its own path, in Windows quoting.
    explicit CommandLineOptions(std::string commandLine);

    // Resets the five results, then reads them. False when the options cannot be read (all
    // results empty), when a device name is no valid robot name (official name dropped), or
    // for an unknown role (flags false). With useEndpointPrefix and no role, a robot name's
    // "ROBOT-" becomes "endpoint-".
    bool Parse(bool useEndpointPrefix, std::string& userName, std::string& officialName,
               std::string& userAgentInfo, bool& isPluriSence, bool& isHost) const;

    // The user name alone (empty when there is none or the options cannot be read).
    std::string GetUser() const;

    // Options that Parse reads back to the same values; empty values are left out and the
    // role is written only with an official name.
    static std::string BuildCommandLine(const std::string& userName,
                                        const std::string& officialName,
                                        const std::string& userAgentInfo, bool isPluriSence,
                                        bool isHost);

    // Appends ` -name "value"` (no leading blank on an empty line), value quoted by the
    // Windows rules.
    static void AppendOption(const std::string& name, const std::string& value,
                             std::string& commandLine);

private:
    std::string m_commandLine;
};
