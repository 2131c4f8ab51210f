/*
 * Holds the first non-negative memory figure in an atomic, with -1 for unset.
 */
#include "apps/Wardmere/PageFunctions/RendererMemoryBase.h"

#include <atomic>

namespace renderer_memory {
namespace {
std::atomic<int> g_baseMB{-1};
}

bool NoteBase(int megabytes) {
    int unset = -1;
    // Compare and store are one step, so of two racing calls only one succeeds: after 300 is
    // stored, 450 returns false.
    return megabytes >= 0 && g_baseMB.compare_exchange_strong(unset, megabytes);
}

int Base() {
    return g_baseMB.load();
}

void ResetBase() {
    g_baseMB = -1;
}
}  // namespace renderer_memory
