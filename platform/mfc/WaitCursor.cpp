/*
 * Counts open wait-cursor requests in one atomic shared by all threads.
 */
#include "mfc/WaitCursor.h"

#include <atomic>

namespace {
std::atomic<int> g_depth{0};
}

CWaitCursor::CWaitCursor() {
    AfxBeginWaitCursor();
}
CWaitCursor::~CWaitCursor() {
    AfxEndWaitCursor();
}

void AfxBeginWaitCursor() {
    ++g_depth;
}

void AfxEndWaitCursor() {
    int depth = g_depth.load();
    // A failed exchange reloads depth, so the zero check is repeated on the fresh value.
    while (depth > 0 && !g_depth.compare_exchange_weak(depth, depth - 1)) {}
}

int AfxWaitCursorDepth() {
    return g_depth.load();
}
