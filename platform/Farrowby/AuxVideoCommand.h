#pragma once
// Camera commands of the robot's input panel (add, remove, rename, select, show/hide a USB
// camera, update its identifier) and the page's video-input choices, which the engine queues
// until the auxiliary-video tab takes them. One process-wide queue; any thread.

#include <deque>
#include <string>

struct AuxVideoCommand {
    int kind = 0;      // 0 add, 1 remove, 2 rename, 3 select, 4 show/hide, 5 update identifier
    std::string text;  // the rest of the robot's text after the verb; empty for the page's
    // The command's fields, as the page gives them or as ReadRobotText finds them.
    int index = -1;
    std::string name;
    std::string usbIdentifier;
    bool secondary = false;  // select: the secondary view's source
    bool show = false;       // show/hide
    int selectIndex = -1;    // show/hide: the source selected afterwards
    std::string selectUsbIdentifier;
    bool operator==(const AuxVideoCommand&) const = default;
};

// The robot's text as options: "-index N", "-name <word or \"quoted words\">", "-id <word>",
// "-secondary", "-show 0|1", "-selectIndex N", "-selectId <word>". Unknown words and options
// without their value are skipped; a number that does not parse keeps -1.
void ReadRobotText(AuxVideoCommand& command);
