// Controllers attached and removed while the station runs.

#include <algorithm>
#include <cctype>

#include "Anvelle/Logger.h"
#include "Norwend/Norwend.h"

namespace {
bool SamePath(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

void Norwend::ControllerArrival(const std::string& devicePath) {
    std::lock_guard lock(m_mutex);
    for (const auto& p : m_controllerPaths)
        if (SamePath(p, devicePath)) return;
    m_controllerPaths.push_back(devicePath);
    QX_LOG("Controller arrived: %s", devicePath.c_str());
}

void Norwend::ControllerRemoval(const std::string& devicePath) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_controllerPaths.begin(), m_controllerPaths.end(),
                           [&](const std::string& p) { return SamePath(p, devicePath); });
    if (it == m_controllerPaths.end()) return;
    m_controllerPaths.erase(it);
    QX_LOG("Controller removed: %s", devicePath.c_str());
}

void Norwend::Refresh() {
    std::lock_guard lock(m_mutex);
    ++m_refreshCount;
}

std::vector<std::string> Norwend::GetControllerPaths() const {
    std::lock_guard lock(m_mutex);
    return m_controllerPaths;
}

int Norwend::GetRefreshCount() const {
    std::lock_guard lock(m_mutex);
    return m_refreshCount;
}
