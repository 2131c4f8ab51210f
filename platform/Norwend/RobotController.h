#pragma once
// One attached drive controller (joystick), simulated. The station's keep-alive tick calls
// Tick every 33 ms while it is the active controller; a controller that was not moved for its
// time-out (the drive-mode timeout, on the process clock GetTickCount) stops counting as
// driving. The trigger is the controller's button that confirms a notice (the near-critical
// battery notice is raised only while the trigger is enabled).
//
// Threads: UI thread (the tick) and tests; one lock.

#include <cstdint>
#include <mutex>
#include <string>

class RobotController {
public:
    explicit RobotController(std::string name, bool supportsTimeout = true);

    // Per-tick work: counts the tick and ends the driving state after the time-out.
    void Tick();
    bool TriggerEnabled() const;
    bool SupportsTimeout() const { return m_supportsTimeout; }
    void SetTimeoutMs(std::uint32_t ms);
    std::uint32_t GetTimeoutMs() const;
    bool IsDriving() const;
    const std::string& GetName() const { return m_name; }
    int TickCount() const;

    // ---- test-control surface: the person at the controller ----
    void SimulateMove();  // a stick moved now: driving until the time-out
    void SimulateTrigger(bool enabled);

private:
    const std::string m_name;
    const bool m_supportsTimeout;
    mutable std::mutex m_mutex;  // guards everything below
    int m_ticks = 0;
    bool m_trigger = false;
    bool m_driving = false;
    std::uint32_t m_timeoutMs = 3000;
    std::uint64_t m_lastMoveMs = 0;
};
