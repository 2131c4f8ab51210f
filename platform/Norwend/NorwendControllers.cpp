// The joystick side of the drive-control manager, simulated: controllers are "attached" by
// tests, the active one is the first attached after an update.

#include "Anvelle/RobotState.h"
#include "Norwend/Norwend.h"

// Records the robot type for UpdateRequests; the choice of controller does not depend on it.
void Norwend::UpdateControllers(int robotType) {
    std::lock_guard lock(m_mutex);
    m_updateRequests.push_back(robotType);
    // With nothing attached the active controller becomes null, so callers of GetActiveController
    // must check for that.
    m_active = m_attached.empty() ? nullptr : m_attached.front();
}

// Simulated: the call is counted, while the settings go unused and the camera flag keeps the
// caller's value.
void Norwend::SendRobotControls(const RobotControlSettings&, bool&) {
    std::lock_guard lock(m_mutex);
    ++m_sendRobotControls;
}

std::shared_ptr<RobotController> Norwend::GetActiveController() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

void Norwend::SetRobotState(std::shared_ptr<RobotState> state) {
    std::lock_guard lock(m_mutex);
    m_robotState = std::move(state);
}

std::shared_ptr<RobotState> Norwend::GetRobotState() const {
    std::lock_guard lock(m_mutex);
    return m_robotState;
}

void Norwend::SimulateAttachedControllers(
    std::vector<std::shared_ptr<RobotController>> controllers) {
    std::lock_guard lock(m_mutex);
    // Leaves the active controller as it was until the next UpdateControllers.
    m_attached = std::move(controllers);
}

std::vector<int> Norwend::UpdateRequests() const {
    std::lock_guard lock(m_mutex);
    return m_updateRequests;
}

int Norwend::SendRobotControlsCount() const {
    std::lock_guard lock(m_mutex);
    return m_sendRobotControls;
}

// Clears the simulated state only; the start-up state, the controller paths and the refresh count
// stay.
void Norwend::ResetJoystickSide() {
    std::lock_guard lock(m_mutex);
    m_attached.clear();
    m_active.reset();
    m_robotState.reset();
    m_updateRequests.clear();
    m_sendRobotControls = 0;
}
