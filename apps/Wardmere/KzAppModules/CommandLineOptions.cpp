/*
 * Turns an argument text into user name, device name, user-agent text and role, and builds such a
 * text from them. Parse works in stages: boost reads the raw options, the device name is completed
 * and checked, and the role is judged last because it counts only beside a device name. GetUser
 * runs the same stages and keeps one value. BuildCommandLine writes through AppendOption with the
 * option names Parse looks for. The argument text is the sole state, so parsing can be repeated.
 */
#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"

#include <boost/program_options.hpp>
#include <exception>

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "apps/Wardmere/Foundation/DeviceNamePrefixes.h"
#include "apps/Wardmere/KzAppModules/WinCommandLine.h"

namespace po = boost::program_options;

namespace {
// Shared by reading and writing. Parse skips unknown options silently, so after a rename the value
// in an existing shortcut would simply be missing.
const std::string kOptionUser = "user";
const std::string kOptionOfficialName = "officialname";
const std::string kOptionUserAgentInfo = "useragentinfo";
const std::string kOptionEndpointNumber = "endpointnumber";
const std::string kOptionPluriSence = "plurisence";
const std::string kRoleHost = "host";
const std::string kRoleGuest = "guest";
}  // namespace

CommandLineOptions::CommandLineOptions(std::string commandLine)
    : m_commandLine(std::move(commandLine)) {}

bool CommandLineOptions::Parse(bool useEndpointPrefix, std::string& userName,
                               std::string& officialName, std::string& userAgentInfo,
                               bool& isPluriSence, bool& isHost) const {
    userName.clear();
    officialName.clear();
    userAgentInfo.clear();
    isPluriSence = false;
    isHost = false;

    std::string endpointNumber;
    std::string pluriSenceRole;
    try {
        po::options_description desc;
        desc.add_options()(kOptionUser.c_str(), po::value<std::string>(), "")(
            kOptionOfficialName.c_str(), po::value<std::string>(), "")(
            kOptionUserAgentInfo.c_str(), po::value<std::string>(), "")(
            kOptionEndpointNumber.c_str(), po::value<std::string>(), "")(
            kOptionPluriSence.c_str(), po::value<std::string>(), "");

        po::variables_map vm;
        // allow_long_disguise accepts long names after a single dash, the form AppendOption
        // writes. allow_unregistered lets foreign options pass instead of throwing. A known option
        // without its value still throws and ends in the handlers below.
        po::store(po::command_line_parser(SplitWinCommandLine(m_commandLine))
                      .options(desc)
                      .style(po::command_line_style::unix_style |
                             po::command_line_style::allow_long_disguise)
                      .allow_unregistered()
                      .run(),
                  vm);
        po::notify(vm);

        const auto read = [&vm](const std::string& name, std::string& out) {
            // Assigns only when the option is present, so an absent one keeps the empty string set
            // beforehand.
            if (vm.count(name)) out = vm[name].as<std::string>();
        };
        read(kOptionUser, userName);
        read(kOptionOfficialName, officialName);
        read(kOptionUserAgentInfo, userAgentInfo);
        read(kOptionEndpointNumber, endpointNumber);
        read(kOptionPluriSence, pluriSenceRole);
    } catch (const std::exception& e) {
        // The exception may come after some values were read; clearing keeps a failed parse from
        // returning half of them.
        userName.clear();
        officialName.clear();
        userAgentInfo.clear();
        QX_LOG("CommandLineOptions::Parse() exception: %s",
               e.what() && *e.what() ? e.what() : "unknown");
        return false;
    } catch (...) {
        userName.clear();
        officialName.clear();
        userAgentInfo.clear();
        QX_LOG("CommandLineOptions::Parse() exception: %s", "unknown");
        return false;
    }

    // An explicit official name wins over the number. With the prefix "ROBOT-", number 123 gives
    // "ROBOT-123", which then passes through the same checks as a typed name.
    if (officialName.empty() && !endpointNumber.empty()) {
        officialName = DeviceNamePrefixes::kRobotPrefix + endpointNumber;
    }

    // Names without a known device prefix skip this block and are kept as they are.
    if (!officialName.empty() && QxSerialNumUtils::IsValidQXHDevicePrefix(officialName)) {
        if (!QxSerialNumUtils::IsValidRobotName(officialName)) {
            QxhVerifyFail("QxSerialNumUtils::IsValidRobotName( officialName )", __FILE__, __LINE__,
                          nullptr);
            officialName.clear();
            return false;
        }
        // The prefix is swapped by length, not by search, so this relies on the name check above:
        // "ROBOT-123" becomes "endpoint-123". With a role the robot form stays.
        if (useEndpointPrefix && pluriSenceRole.empty()) {
            officialName.replace(0, DeviceNamePrefixes::kRobotPrefix.size(),
                                 DeviceNamePrefixes::kEndpointPrefix);
        }
    }

    bool result = true;
    // Without a device name the role is ignored, even an unknown one, and the result stays true.
    // Role words are compared with regard to case.
    if (!officialName.empty()) {
        if (pluriSenceRole == kRoleHost) {
            isPluriSence = true;
            isHost = true;
        } else if (pluriSenceRole == kRoleGuest) {
            isPluriSence = true;
            isHost = false;
        } else if (!pluriSenceRole.empty()) {
            QxhVerifyFail("pluriSenceRole.empty()", __FILE__, __LINE__, nullptr);
            result = false;
        }
    }
    return result;
}

std::string CommandLineOptions::GetUser() const {
    std::string userName, officialName, userAgentInfo;
    bool isPluriSence = false, isHost = false;
    // The result is ignored on purpose of the return value: a bad device name or role makes Parse
    // fail but leaves the user name filled, and it is still returned.
    Parse(true, userName, officialName, userAgentInfo, isPluriSence, isHost);
    return userName;
}

// The endpoint number is not written, since Parse has already merged it into the official name.
// User "ann" with device "ROBOT-7" as guest gives the options user, officialname and plurisence,
// in that order.
std::string CommandLineOptions::BuildCommandLine(const std::string& userName,
                                                 const std::string& officialName,
                                                 const std::string& userAgentInfo,
                                                 bool isPluriSence, bool isHost) {
    std::string commandLine;
    if (!userName.empty()) AppendOption(kOptionUser, userName, commandLine);
    if (!officialName.empty()) {
        AppendOption(kOptionOfficialName, officialName, commandLine);
        if (isPluriSence) {
            AppendOption(kOptionPluriSence, isHost ? kRoleHost : kRoleGuest, commandLine);
        }
    }
    if (!userAgentInfo.empty()) AppendOption(kOptionUserAgentInfo, userAgentInfo, commandLine);
    return commandLine;
}

void CommandLineOptions::AppendOption(const std::string& name, const std::string& value,
                                      std::string& commandLine) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += '-';
    commandLine += name;
    commandLine += ' ';
    commandLine += QuoteWinArgument(value);
}
