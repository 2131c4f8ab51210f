#pragma once
// Drive-control manager (one per process): attached joysticks and controllers, drive and head
// commands to the robot, the go-home position. This slice holds the start-up state and the
// go-home path; the joystick side is a simulation that later code extends.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Norwend/RobotControlSettings.h"
#include "Norwend/RobotController.h"

#include "win32/Types.h"

class RobotState;

class Norwend {
public:
    // Sends the robot's head to a stored home position (position index, view); true when sent.
    using GoHomeCallback = std::function<bool(int positionIndex, int view)>;

    static Norwend& Inst();

    // Remembers the module, the window that receives drive-control notices and the go-home
    // callback. False (and logged) when already started or when the callback is empty.
    bool Start(HINSTANCE module, HWND notifyWindow, GoHomeCallback goHome);
    // Forgets the start; safe to call when not started.
    void Shutdown();
    bool IsStarted() const;
    HWND GetNotifyWindow() const;

    // Runs the go-home callback; false (and logged) when not started.
    bool HomeHead(int positionIndex, int view);

    // Controllers (joysticks) by device path (NorwendDevices.cpp). Arrival adds a path that
    // is not listed yet, removal takes it off; Refresh counts a full re-scan. Paths compare
    // without regard to case, as device paths do.
    void ControllerArrival(const std::string& devicePath);
    void ControllerRemoval(const std::string& devicePath);
    void Refresh();
    std::vector<std::string> GetControllerPaths() const;
    int GetRefreshCount() const;

    // ---- joystick side (NorwendControllers.cpp) ----
    // Refreshes the attached controllers for the robot type (recorded); the first attached
    // controller becomes the active one.
    void UpdateControllers(int robotType);
    // Sends the active controller's drive and head controls with the user's settings; the
    // camera-control flag says whether the head keys steer the camera (recorded).
    void SendRobotControls(const RobotControlSettings& settings, bool& cameraControl);
    std::shared_ptr<RobotController> GetActiveController() const;
    void SetRobotState(std::shared_ptr<class RobotState> state);
    std::shared_ptr<class RobotState> GetRobotState() const;
    // Test-control surface: controllers plugged in, and what the station asked.
    void SimulateAttachedControllers(std::vector<std::shared_ptr<RobotController>> controllers);
    std::vector<int> UpdateRequests() const;
    int SendRobotControlsCount() const;
    void ResetJoystickSide();

    Norwend(const Norwend&) = delete;
    Norwend& operator=(const Norwend&) = delete;

private:
    Norwend() = default;

    mutable std::mutex m_mutex;  // guards every member; any thread
    bool m_started = false;
    HINSTANCE m_module = nullptr;
    HWND m_notifyWindow = nullptr;
    GoHomeCallback m_goHome;
    std::vector<std::string> m_controllerPaths;
    int m_refreshCount = 0;
    std::vector<std::shared_ptr<RobotController>> m_attached;
    std::shared_ptr<RobotController> m_active;
    std::shared_ptr<class RobotState> m_robotState;
    std::vector<int> m_updateRequests;
    int m_sendRobotControls = 0;
};
