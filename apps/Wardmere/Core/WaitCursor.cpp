/*
 * Keeps the wait cursor as an atomic nesting count.
 */
#include "apps/Wardmere/Core/WaitCursor.h"

#include <atomic>

namespace {
std::atomic<int> g_depth{0};
}  // namespace

namespace WaitCursor {
void Begin() {
    ++g_depth;
}
void End() {
    int depth = g_depth.load();
    // A failed exchange reloads depth, so zero is tested again before each retry.
    while (depth > 0 && !g_depth.compare_exchange_weak(depth, depth - 1)) {}
}
bool IsShown() {
    return g_depth.load() > 0;
}
int Depth() {
    return g_depth.load();
}
}  // namespace WaitCursor
