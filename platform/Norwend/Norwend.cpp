/*
 * Holds the start-up state of drive control and forwards go-home requests to the callback given to
 * Start. HomeHead works only between Start and Shutdown, and a second Start needs a Shutdown
 * first.
 */
#include "Norwend/Norwend.h"

#include "Anvelle/Logger.h"

Norwend& Norwend::Inst() {
    static Norwend instance;
    return instance;
}

bool Norwend::Start(HINSTANCE module, HWND notifyWindow, GoHomeCallback goHome) {
    std::lock_guard lock(m_mutex);
    if (m_started) {
        QX_LOG("%s", "ERROR: drive control already started");
        return false;
    }
    // Refused here because calling an empty std::function in HomeHead would throw.
    if (!goHome) {
        QX_LOG("%s", "ERROR: drive control needs a go-home callback");
        return false;
    }
    m_module = module;
    m_notifyWindow = notifyWindow;
    m_goHome = std::move(goHome);
    m_started = true;
    return true;
}

void Norwend::Shutdown() {
    std::lock_guard lock(m_mutex);
    m_started = false;
    m_module = nullptr;
    m_notifyWindow = nullptr;
    m_goHome = nullptr;
}

bool Norwend::IsStarted() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

HWND Norwend::GetNotifyWindow() const {
    std::lock_guard lock(m_mutex);
    return m_notifyWindow;
}

bool Norwend::HomeHead(int positionIndex, int view) {
    GoHomeCallback goHome;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            QX_LOG("%s", "ERROR: drive control not started, head not homed");
            return false;
        }
        // The copy stays callable even if Shutdown clears the member before the call below, so a
        // callback may still run shortly after Shutdown.
        goHome = m_goHome;
    }
    return goHome(positionIndex, view);  // outside the lock: the callback queues robot work
}
