/*
 * Applies the robot's sensor and battery messages to the global sensor system and to the session's
 * RobotState. HandleMessage picks an operation by name; each operation takes the handler's mutex
 * and reads the first word of its arguments. A sensor group must be described before its states
 * count, since a state is looked up by the group's name. Battery values are written to RobotState
 * only while one is set.
 */
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"

#include <sstream>
#include <vector>

#include "Anvelle/RobotState.h"
#include "sharedportable/Model/RobotActionNames.h"
#include "sharedportable/SensorSystemKZ.h"

namespace {

// The first word of text, read as a stream extraction does, and where the text after it
// begins.
std::string FirstWord(const std::string& text, std::size_t& after) {
    // When the word reaches the end of the text, tellg gives -1 and the text size is used instead.
    // Both "battUPS 0.5" and "battUPS" give 7, the position just after the word.
    std::istringstream in(text);
    std::string word;
    in >> word;
    const auto position = in.tellg();
    after = (position < 0) ? text.size() : static_cast<std::size_t>(position);
    return word;
}

// A writable NUL-terminated copy for the cursor-based readers.
std::vector<char> Writable(const std::string& text, std::size_t from) {
    // The start is clamped to the text size, so a position past the end gives an empty string,
    // still terminated.
    std::vector<char> buffer(
        text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end());
    buffer.push_back('\0');
    return buffer;
}

// The mask is 0x14314; a client with none of these bits does not have its state parsed.
const int kEveryKnownKind = 0x4 | 0x14310;

}  // namespace

QxRtpInboundMessageHandlerKz::~QxRtpInboundMessageHandlerKz() = default;

void QxRtpInboundMessageHandlerKz::HandleMessage(const std::string& name,
                                                 const std::string& arguments, const char*,
                                                 const int&) {
    using namespace RobotActionNames;
    if (name == kSensorGroup)
        HandleSensorGroupMessage(arguments);
    else if (name == kSensorState)
        HandleSensorStateMessage(arguments);
    else if (name == kCriticalBattery || name == kNearToCriticalBattery ||
             name == kCriticalBatteryShutdown)
        HandleBatteryMessage(name, arguments);
}

void QxRtpInboundMessageHandlerKz::HandleSensorGroupMessage(const std::string& arguments) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::size_t after = 0;
    const std::string type = FirstWord(arguments, after);
    std::shared_ptr<SensorClient> client = g_sensorSystem.CreateSensorClient(type, nullptr);
    std::vector<char> definition = Writable(arguments, after);
    // Only a client whose definition parses is added, and its callback is cleared before others
    // can find it.
    if (client->ParseDefinition(definition.data())) {
        client->m_stateCallback = nullptr;
        g_sensorSystem.AddSensorClient(client);
    }
}

void QxRtpInboundMessageHandlerKz::HandleSensorStateMessage(const std::string& arguments) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::size_t after = 0;
    const std::string name = FirstWord(arguments, after);
    std::shared_ptr<SensorClient> client = g_sensorSystem.FindSensorClient(name);
    if (!client) return;
    const int kind = client->GetKind();
    if (kind & kEveryKnownKind) {
        std::vector<char> state = Writable(arguments, after);
        client->ParseState(state.data());
    }
    // Runs after ParseState, so the charge is the one just received. Bit 0x200 is tested before
    // 0x10000, and the charge stays 0 if neither cast succeeds.
    if (m_robotState && (kind & SensorClient::KIND_BATTERY)) {
        double charge = 0;
        if (kind & 0x200) {
            if (auto* ups = dynamic_cast<BatteryUPSSensorClient*>(client.get()))
                charge = ups->GetChargePercent();
        } else if (kind & 0x10000) {
            if (auto* tavlow = dynamic_cast<BatteryTavlowSensorClient*>(client.get()))
                charge = tavlow->GetChargePercent();
        }
        // The whole status is read, one field changed and the whole written back, so that the
        // critical flag survives a charge update.
        BatteryStatus status = m_robotState->GetBatteryStatus();
        status.chargeLevel = charge;
        m_robotState->SetBatteryStatus(status);
    }
}

void QxRtpInboundMessageHandlerKz::HandleBatteryMessage(const std::string& name,
                                                        const std::string& arguments) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::size_t after = 0;
    const std::string word = FirstWord(arguments, after);
    if (!m_robotState) return;
    BatteryStatus status = m_robotState->GetBatteryStatus();
    // For kCriticalBattery any word but "true" clears the flag, while the shutdown message sets it
    // whatever its arguments. The near-critical message writes the status back unchanged.
    if (name == RobotActionNames::kCriticalBattery)
        status.critical = (word == "true");
    else if (name == RobotActionNames::kCriticalBatteryShutdown)
        status.critical = true;
    m_robotState->SetBatteryStatus(status);
}

// An empty pointer ends the battery updates, while sensor messages are still handled.
void QxRtpInboundMessageHandlerKz::SetRobotState(std::shared_ptr<RobotState> robotState) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_robotState = std::move(robotState);
}

// The caller shares ownership, so the state it received stays alive if the session's pointer is
// replaced.
std::shared_ptr<RobotState> QxRtpInboundMessageHandlerKz::GetRobotState() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_robotState;
}
