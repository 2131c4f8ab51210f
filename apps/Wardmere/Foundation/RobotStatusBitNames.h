/*
 * Holds a fixed table in which a field's index selects its name: index 0 gives "12V_PowerOnBit"
 * and index 21 "SpeakerEnabledBit".
 */
#pragma once
// Names of the robot's power-status fields, by position.

#include <array>
#include <string>

// Inserting or reordering names shifts later indexes; a size larger than the list leaves empty
// strings at the end.
const std::array<std::string, 22> RobotStatusBitNames = {
    "12V_PowerOnBit",    "BusCurrent",           "BusVoltage",          "ButtonLongPressBit",
    "ButtonPressedBit",  "CPUCurrent",           "CPUPowerFaultBit",    "CPUPowerGoodBit",
    "CPUPowerOnBit",     "CordSenseBit",         "DockSenseBit",        "Estop",
    "MotorCurrent",      "MotorPowerFaultBit",   "MotorPowerGoodBit",   "MotorPowerOnBit",
    "PayloadCurrent",    "PayloadPowerFaultBit", "PayloadPowerGoodBit", "PayloadPowerOnBit",
    "PowerStateMachine", "SpeakerEnabledBit",
};
