#pragma once
// State of the connected robot that several threads read and write: its battery status.

#include <mutex>

struct BatteryStatus {
    double chargeLevel = 0;  // percent
    bool critical = false;
    bool pluggedIn = false;
};

class RobotState {
public:
    BatteryStatus GetBatteryStatus() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_battery;
    }
    void SetBatteryStatus(const BatteryStatus& status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_battery = status;
    }

private:
    mutable std::mutex m_mutex;  // guards m_battery; any thread
    BatteryStatus m_battery;
};
