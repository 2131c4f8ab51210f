/*
 * Holds the driving state that a move starts and a later tick ends. SimulateMove stamps the clock
 * and Tick measures from that stamp, so driving ends only on a tick, never by itself between two.
 */
#include "Norwend/RobotController.h"

#include "win32/Clock.h"

RobotController::RobotController(std::string name, bool supportsTimeout)
    : m_name(std::move(name)), m_supportsTimeout(supportsTimeout) {}

void RobotController::Tick() {
    std::lock_guard lock(m_mutex);
    ++m_ticks;
    // With the default 3000 ms, a move stamped at 10000 stops counting on the first tick at 13000
    // or later. Without time-out support, driving stays on.
    if (m_driving && m_supportsTimeout && GetTickCount64() - m_lastMoveMs >= m_timeoutMs)
        m_driving = false;
}

bool RobotController::TriggerEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_trigger;
}

void RobotController::SetTimeoutMs(std::uint32_t ms) {
    std::lock_guard lock(m_mutex);
    m_timeoutMs = ms;
}

std::uint32_t RobotController::GetTimeoutMs() const {
    std::lock_guard lock(m_mutex);
    return m_timeoutMs;
}

bool RobotController::IsDriving() const {
    std::lock_guard lock(m_mutex);
    return m_driving;
}

int RobotController::TickCount() const {
    std::lock_guard lock(m_mutex);
    return m_ticks;
}

void RobotController::SimulateMove() {
    std::lock_guard lock(m_mutex);
    m_driving = true;
    m_lastMoveMs = GetTickCount64();
}

void RobotController::SimulateTrigger(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_trigger = enabled;
}
