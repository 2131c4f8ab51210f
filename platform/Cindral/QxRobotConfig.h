#pragma once
// The robot's configuration object. One global instance (g_robotConfig) lives for the whole
// process; the code that reads robot configuration adds its values here.

class QxRobotConfig {
public:
    QxRobotConfig() = default;
    virtual ~QxRobotConfig() = default;
};
