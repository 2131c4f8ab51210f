/*
 * Supplies the default pause, which blocks the calling thread for the whole duration.
 */
#include "apps/Wardmere/Commands/SessionEnvironment.h"

#include <thread>

void SessionEnvironment::Pause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}
