#pragma once
// The record that the crash handler hands to the process's crash callback.

#include <cstdint>
#include <string>

#include "win32/Types.h"

struct Bitmask32 {
    std::uint32_t bits = 0;
    void Set(int bit) { bits |= (1u << bit); }
    void Clear(int bit) { bits &= ~(1u << bit); }
    bool IsSet(int bit) const { return (bits >> bit) & 1u; }
};

struct CrashCallbackParams {
    // Crashes already being handled in this process when this one arrived: callbacks act only
    // on 0 (a crash inside a callback must not run the callback again).
    int nestedCrashCount = 0;
    std::string caption;  // message the crash handler shows (bit 0 of options clear)
    std::string text;
    HWND ownerWindow = nullptr;
    int hungThreadId = -1;
    int processType = -1;
    bool simulatedCrash = false;
    Bitmask32 options;  // bit 0 set: no caption and text of this process's own
    int signal = 0;     // the fatal signal
};
