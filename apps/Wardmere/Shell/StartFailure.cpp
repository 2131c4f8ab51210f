#include "apps/Wardmere/Shell/StartFailure.h"

#include <atomic>
#include <cstdio>

#include "Anvelle/Logger.h"
#include "win32/ProductRoot.h"

namespace StartFailure {

namespace {
std::atomic<bool> g_stopped{false};
}

int Stop(const std::string& why) {
    g_stopped = true;
    QX_LOG("ERROR: The station cannot start: %s.", why.c_str());
    const std::string log = (win32::ProductRoot() / "logs" / "Wardmere.log").string();
    std::fprintf(stderr, "Wardmere cannot start: %s.\n(log: %s)\n", why.c_str(), log.c_str());
    std::fflush(stderr);
    return 0;
}

bool Stopped() {
    return g_stopped;
}

}  // namespace StartFailure
