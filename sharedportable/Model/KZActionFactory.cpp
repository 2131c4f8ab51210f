/*
 * Turns a kind number into a new action that has already copied its Blackboard values, so later
 * writes to the Blackboard do not reach it.
 */
#include "sharedportable/Model/KZActionFactory.h"

#include "Anvelle/Logger.h"
#include "sharedportable/Model/KZCameraActions.h"
#include "sharedportable/Model/KZDeviceActions.h"

std::shared_ptr<KZAction> KZActionFactory::CreateAction(int kind,
                                                        std::shared_ptr<Blackboard> blackboard) {
    // Tested before the kind, so even KEEP_ALIVE, which reads nothing from the Blackboard, is
    // refused without one.
    if (!blackboard) {
        QX_LOG("ERROR: no Blackboard for action kind %d.", kind);
        return nullptr;
    }
    const Blackboard& b = *blackboard;
    switch (kind) {
        case BOX_ZOOM:
            return std::make_shared<KZBoxZoomAction>(b);
        case RESET_VIEW:
            return std::make_shared<KZResetViewAction>(b);
        case TOGGLE_HANDSET:
            return std::make_shared<KZToggleHandsetAction>(b);
        case ZOOM:
            return std::make_shared<KZZoomAction>(b);
        case HOME_HEAD:
            return std::make_shared<KZHomeHeadAction>(b);
        case LASER:
            return std::make_shared<KZLaserAction>(b);
        case KEEP_ALIVE:
            return std::make_shared<KZKeepAliveAction>();
        // An unknown kind gives an empty pointer without a log line, so the caller has to test the
        // result.
        default:
            return nullptr;
    }
}
