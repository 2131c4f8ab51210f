#pragma once
// Camera commands of the robot's input panel (add, remove, rename, select, show/hide a USB
// camera, update its identifier) that the engine queues until the auxiliary-video tab takes
// them. One process-wide queue; any thread.

#include <deque>
#include <string>

struct AuxVideoCommand {
    int kind = 0;      // 0 add, 1 remove, 2 rename, 3 select, 4 show/hide, 5 update identifier
    std::string text;  // the rest of the robot's text after the verb
    bool operator==(const AuxVideoCommand&) const = default;
};
