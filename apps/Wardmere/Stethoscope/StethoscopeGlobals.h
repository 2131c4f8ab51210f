#pragma once
// The current stethoscope and the shared states around it, process-wide.
//
// g_stethoscopeMutex guards g_stethoscope: it is held while the stethoscope is made or
// released, while robot audio and device events are handed to it and while a REST route uses
// it. Everyone else takes a copy with CurrentStethoscope(), which keeps the object alive for
// the call.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class Stethoscope;
class StethoscopeState;
class HandsetState;

extern std::shared_ptr<HandsetState> g_handsetState;
// The type last asked of StethoscopeFactory (1 PCP, 2 Bluetooth); kept after a release.
extern std::atomic<int> g_stethoscopeType;
extern std::recursive_mutex g_stethoscopeMutex;
extern std::shared_ptr<StethoscopeState> g_stethoscopeState;
extern std::shared_ptr<Stethoscope> g_stethoscope;

std::shared_ptr<Stethoscope> CurrentStethoscope();
