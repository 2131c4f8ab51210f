#pragma once
// Makes the robot action of a numbered kind from the controller's Blackboard.

#include <memory>

struct Blackboard;
class KZAction;

class KZActionFactory {
public:
    enum Kind : int {
        BOX_ZOOM = 1,
        RESET_VIEW = 2,
        TOGGLE_HANDSET = 3,
        ZOOM = 4,
        HOME_HEAD = 5,
        LASER = 6,
        KEEP_ALIVE = 7,
    };

    // Empty for a kind outside 1 to 7 or without a Blackboard.
    std::shared_ptr<KZAction> CreateAction(int kind, std::shared_ptr<Blackboard> blackboard);
};
