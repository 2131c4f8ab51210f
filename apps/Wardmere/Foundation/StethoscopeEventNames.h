#pragma once
// Event names and frequency modes of the two stethoscope kinds.

#include <map>
#include <string>
#include <vector>

const std::vector<std::string> EkoEventNames = {
    "EKO_EVENT_INITIALIZE_FAILED",          "EKO_EVENT_CONNECT_FAILED",
    "EKO_EVENT_START_AUDIO_CAPTURE_FAILED", "EKO_EVENT_CRITICAL_BATTERY_ON_CONNECT",
    "EKO_EVENT_CRITICAL_BATTERY",           "EKO_EVENT_BATTERY_LEVEL_CHANGED",
    "EKO_EVENT_SIGNAL_STRENGTH_CHANGED",    "EKO_EVENT_READ_TIMED_OUT",
    "EKO_EVENT_FATAL_DEVICE_ERROR",         "EKO_EVENT_SIGNAL_STRENGTH_SUPPORTED",
};

const std::vector<std::string> PcpEventNames = {
    "PCP_EVENT_UNKNOWN",
    "PCP_EVENT_FAILED_TO_FIND_DEVICE_ID",
    "PCP_EVENT_FAILED_TO_START_AUDIO_CAPTURE",
    "PCP_EVENT_FAILED_TO_INITIALIZE",
    "PCP_EVENT_UNPLUGGED_WHILE_CAPTURING_AUDIO",
};

// Both spellings of a mode name map to the same filter number.
const std::map<std::string, int> PcpFrequencyModes = {
    {"EXTENDED", 0},           {"BELL", 1},
    {"DIAPHRAGM", 2},          {"PCP_FREQ_MODE_EXTENDED", 0},
    {"PCP_FREQ_MODE_BELL", 1}, {"PCP_FREQ_MODE_DIAPHRAGM", 2},
};
