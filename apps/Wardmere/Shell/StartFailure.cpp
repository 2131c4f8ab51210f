/*
 * Reports a failed or reduced start both to the log and to standard error, flushing so the text is
 * out even if the program ends at once. Stop also sets a process-wide flag that Stopped reads back
 * later.
 */
#include "apps/Wardmere/Shell/StartFailure.h"

#include <atomic>
#include <cstdio>

#include "Anvelle/Logger.h"
#include "win32/ProductRoot.h"

namespace StartFailure {

namespace {
std::atomic<bool> g_stopped{false};

std::string LogFile() {
    return (win32::ProductRoot() / "logs" / "Wardmere.log").string();
}
}  // namespace

int Stop(const std::string& why) {
    // Nothing clears the flag again, so one Stop marks the whole run.
    g_stopped = true;
    QX_LOG("ERROR: The station cannot start: %s.", why.c_str());
    std::fprintf(stderr, "Wardmere cannot start: %s.\n(log: %s)\n", why.c_str(), LogFile().c_str());
    std::fflush(stderr);
    return 0;
}

void Warn(const std::string& what) {
    QX_LOG("WARNING: %s.", what.c_str());
    std::fprintf(stderr, "Wardmere: %s.\n(log: %s)\n", what.c_str(), LogFile().c_str());
    std::fflush(stderr);
}

bool Stopped() {
    return g_stopped;
}

}  // namespace StartFailure
