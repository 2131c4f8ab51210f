/*
 * Counts the focus-tracking requests and answers them with a settable result, both held in atomics
 * so that threads need no lock.
 */
#include "win32/InputPanel.h"

#include <atomic>

namespace {
std::atomic<int> g_requests{0};
std::atomic<long> g_result{0};
}  // namespace

namespace win32 {
long EnableInputPanelFocusTracking() {
    ++g_requests;
    return g_result.load();
}
int InputPanelFocusTrackingRequests() {
    return g_requests.load();
}
void SimulateInputPanelResult(long result) {
    g_result = result;
}
void ResetInputPanel() {
    g_requests = 0;
    g_result = 0;
}
}  // namespace win32
