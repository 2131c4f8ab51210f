/*
 * Keeps one atomic flag, so that of several concurrent starters exactly one finds it false and
 * logs the start.
 */
#include "Hobrin/MonitorEvaluation.h"

#include <atomic>

#include "Anvelle/Logger.h"

namespace {
std::atomic<bool> g_started{false};
}

void monitor__startEvaluation() {
    if (g_started.exchange(true)) {
        QX_LOG("%s", "Monitor evaluation already started.");
        return;
    }
    QX_LOG("%s", "Monitor evaluation started.");
}

bool monitor__isEvaluationStarted() {
    return g_started.load();
}
