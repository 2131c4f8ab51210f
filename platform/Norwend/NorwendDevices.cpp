// Controllers attached and removed while the station runs.

#include <algorithm>
#include <cctype>

#include "Anvelle/Logger.h"
#include "Norwend/Norwend.h"
#include "os/Text.h"

void Norwend::ControllerArrival(const std::string& devicePath) {
    std::lock_guard lock(m_mutex);
    // A path that differs only in case is the same device, so the spelling that arrived first is
    // kept.
    for (const auto& p : m_controllerPaths)
        if (os::EqualsNoCase(p, devicePath)) return;
    m_controllerPaths.push_back(devicePath);
    QX_LOG("Controller arrived: %s", devicePath.c_str());
}

void Norwend::ControllerRemoval(const std::string& devicePath) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_controllerPaths.begin(), m_controllerPaths.end(),
                           [&](const std::string& p) { return os::EqualsNoCase(p, devicePath); });
    if (it == m_controllerPaths.end()) return;
    // Erasing one entry is enough, since ControllerArrival lets no duplicates in. Removing an
    // unlisted path returns above without a log line.
    m_controllerPaths.erase(it);
    QX_LOG("Controller removed: %s", devicePath.c_str());
}

void Norwend::Refresh() {
    std::lock_guard lock(m_mutex);
    // Only counts the request; the path list is not touched.
    ++m_refreshCount;
}

std::vector<std::string> Norwend::GetControllerPaths() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, which later arrivals and removals do not change.
    return m_controllerPaths;
}

int Norwend::GetRefreshCount() const {
    std::lock_guard lock(m_mutex);
    return m_refreshCount;
}
