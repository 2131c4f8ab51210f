// Robot inbound messages (typed blocks 2001 to 2004), which carry the sensor definitions
// ("sensorGroup ...") and states ("ss ...") and the battery messages.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Anvelle/RobotState.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"
#include "sharedportable/SensorSystemKZ.h"

// The sensor system the handler updates; the program defines it with its other globals, which
// (theApp with them) stay out of this target.
SensorSystemKZ g_sensorSystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QxRtpInboundMessageHandlerKz handler;
    static const auto robot = std::make_shared<RobotState>();
    static bool once = (handler.SetRobotState(robot), true);
    (void)once;
    // The first byte picks the block type; the rest is the block as the robot sent it. Every
    // few inputs the sensors start over, so definitions and states of one input meet.
    const std::uint16_t type = size > 0 ? static_cast<std::uint16_t>(2000 + data[0] % 6) : 2001;
    const char* block = size > 0 ? reinterpret_cast<const char*>(data) + 1 : nullptr;
    const unsigned length = size > 0 ? static_cast<unsigned>(size - 1) : 0;
    if (g_sensorSystem.GetSensorClientCount() > 64) g_sensorSystem.ClearSensorClients();
    handler.OnInboundMessage(type, 0, 0, block, length);
    return 0;
}
