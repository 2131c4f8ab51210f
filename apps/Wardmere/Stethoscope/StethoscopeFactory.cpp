/*
 * Makes and releases the process-wide current stethoscope under its recursive mutex, and remembers
 * the last type asked for, even an unknown one.
 */
#include "apps/Wardmere/Stethoscope/StethoscopeFactory.h"

#include <mutex>
#include <utility>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Stethoscope/EkoStethoscope.h"
#include "apps/Wardmere/Stethoscope/PCPStethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"

namespace StethoscopeFactory {

std::shared_ptr<Stethoscope> CreateStethoscope(int type, StethoscopeContext context) {
    std::lock_guard lock(g_stethoscopeMutex);
    g_stethoscopeType = type;
    if (type == kPcpType)
        g_stethoscope = std::make_shared<PCPStethoscope>(std::move(context));
    else if (type == kEkoType)
        g_stethoscope = std::make_shared<EkoStethoscope>(std::move(context));
    else
        QX_LOG("WARNING: Unhandled stethoscope type: %d!", type);
    return g_stethoscope;
}

void ReleaseStethoscope() {
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the destructor, which joins the render thread, runs once this function's hold on the mutex
    // is gone.
    std::shared_ptr<Stethoscope> released;
    std::lock_guard lock(g_stethoscopeMutex);
    released = std::move(g_stethoscope);
}

std::string GetStethoscopeName() {
    // Read once, so both comparisons and the log see the same value.
    const int type = g_stethoscopeType;
    if (type == kPcpType) return "PCPStethoscope";
    if (type == kEkoType) return "EkoStethoscope";
    QX_LOG("WARNING: Unhandled stethoscope type: %d!", type);
    return "Unknown";
}

}  // namespace StethoscopeFactory
