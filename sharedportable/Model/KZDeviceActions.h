#pragma once
// The robot actions outside the camera head: handset, laser pointer and keep-alive.

#include "sharedportable/Model/Blackboard.h"
#include "sharedportable/Model/KZAction.h"

class KZToggleHandsetAction : public KZAction {
public:
    explicit KZToggleHandsetAction(const Blackboard& blackboard);
    ~KZToggleHandsetAction() override = default;
    bool Act() override;
    std::string BuildLine() const;

private:
    bool m_handsetEnabled;
};

class KZLaserAction : public KZAction {
public:
    explicit KZLaserAction(const Blackboard& blackboard);
    ~KZLaserAction() override = default;
    bool Act() override;
    // Empty for a laser message outside 0 to 3 (nothing is sent).
    std::string BuildLine() const;

private:
    Blackboard::Box m_videoBox;
    LaserMsg m_laserMessage;
    LaserModes m_laserMode;
    Blackboard::Destination m_laserDestination;
    bool m_moveFlag;
};

class KZKeepAliveAction : public KZAction {
public:
    ~KZKeepAliveAction() override = default;
    bool Act() override;
};
