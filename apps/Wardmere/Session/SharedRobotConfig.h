#pragma once
// The session's robot configuration as other threads see it. The UI thread owns the station's
// QxRobotConfig and rewrites it at a session start (reset, robot type, the capabilities of the
// login data); it publishes a copy here after each step, and the SIP thread's robot-message
// handlers read a copy of the last one under the lock, never the UI thread's object.
//
// Any thread.

#include <mutex>

#include "Cindral/QxRobotConfig.h"

class SharedRobotConfig {
public:
    void Publish(const QxRobotConfig& config);
    QxRobotConfig Read() const;

private:
    mutable std::mutex m_lock;
    QxRobotConfig m_config;
};
