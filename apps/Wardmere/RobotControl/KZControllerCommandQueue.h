#pragma once
// The robot controller's queue: each command runs one robot action.

#include <memory>

#include "apps/Wardmere/RobotControl/CommandQueue.h"
#include "sharedportable/Model/KZAction.h"

class KZControllerQueueCommand final : public QueueCommand {
public:
    explicit KZControllerQueueCommand(std::shared_ptr<KZAction> action)
        : m_action(std::move(action)) {}

    // Runs the action; its result is not reported (the next command runs as usual).
    void Execute() override {
        if (m_action) m_action->Act();
    }

    const std::shared_ptr<KZAction>& GetAction() const { return m_action; }

private:
    std::shared_ptr<KZAction> m_action;
};

class KZControllerCommandQueue : public CommandQueue<std::shared_ptr<KZControllerQueueCommand>> {
public:
    using CommandQueue::CommandQueue;
};
