#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"

#include "apps/Wardmere/Stethoscope/HandsetState.h"
#include "apps/Wardmere/Stethoscope/Stethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeState.h"

// Built in this order, so destroyed in the reverse: a stethoscope still current at exit
// stops with the states it reports to still there.
std::shared_ptr<HandsetState> g_handsetState = std::make_shared<HandsetState>();
std::atomic<int> g_stethoscopeType{0};
std::recursive_mutex g_stethoscopeMutex;
std::shared_ptr<StethoscopeState> g_stethoscopeState = std::make_shared<StethoscopeState>();
std::shared_ptr<Stethoscope> g_stethoscope;

std::shared_ptr<Stethoscope> CurrentStethoscope() {
    std::lock_guard lock(g_stethoscopeMutex);
    return g_stethoscope;
}
