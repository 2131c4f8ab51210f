/*
 * Keeps one remembered volume per mode plus the current one, and passes changes on to the page,
 * the media engine and the observers. A volume change is stored under the active mode, and a mode
 * switch makes that mode's stored volume current again. Methods ending in Locked expect the caller
 * to hold the mutex, which is not recursive.
 */
#include "apps/Wardmere/Stethoscope/StethoscopeVolumeControl.h"

#include <string>
#include <utility>

#include "Anvelle/Logger.h"
#include "Farrowby/Farrowby.h"

StethoscopeVolumeControl::StethoscopeVolumeControl(StethoscopeContext context)
    : m_context(std::move(context)) {}

void StethoscopeVolumeControl::Initialize(int mode, int localVolume, int stethoscopeVolume) {
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    m_localVolume = localVolume;
    m_stethoscopeVolume = stethoscopeVolume;
    // Start values reach the page only; the engine is not set and observers are not notified.
    m_currentVolume = VolumeForModeLocked(mode);
    ShowDefaultVolumeLocked();
    QX_LOG("Initialized with local = %d, stet = %d, mode = %d.", m_localVolume, m_stethoscopeVolume,
           m_mode);
}

int StethoscopeVolumeControl::VolumeForMode(int mode) const {
    std::lock_guard lock(m_mutex);
    return VolumeForModeLocked(mode);
}

int StethoscopeVolumeControl::VolumeForModeLocked(int mode) const {
    if (mode == kLocalMode) return m_localVolume;
    if (mode == kStethoscopeMode) return m_stethoscopeVolume;
    return 0;
}

int StethoscopeVolumeControl::Mode() const {
    std::lock_guard lock(m_mutex);
    return m_mode;
}

int StethoscopeVolumeControl::CurrentVolume() const {
    std::lock_guard lock(m_mutex);
    return m_currentVolume;
}

void StethoscopeVolumeControl::ChangeVolume(int volume, bool fromVideoProgram) {
    {
        std::lock_guard lock(m_mutex);
        // An unchanged volume ends here, so neither the engine nor the observers hear of it.
        if (volume == m_currentVolume) {
            QX_LOG("%s", "No volume change.");
            return;
        }
        QX_LOG("Setting volume to %d from %d.", volume, m_currentVolume);
        m_currentVolume = volume;
        if (m_mode == kStethoscopeMode)
            m_stethoscopeVolume = volume;
        else if (m_mode == kLocalMode)
            m_localVolume = volume;
        // A user's change goes to the engine and is not echoed to the page.
        if (fromVideoProgram)
            ShowDefaultVolumeLocked();
        else if (m_context.engine)
            m_context.engine->SetApplicationSpeakerVolumePercentage(m_currentVolume);
    }
    // Outside the lock, so an observer may call Mode or CurrentVolume without deadlock.
    Notify();
}

void StethoscopeVolumeControl::SwitchMode(int mode) {
    {
        std::lock_guard lock(m_mutex);
        QX_LOG("Switching to mode %d.", mode);
        m_mode = mode;
        // With local 50 and stethoscope 80, a change to 60 in local mode is kept: switching to
        // mode 1 gives 80, and back to 0 gives 60.
        m_currentVolume = VolumeForModeLocked(mode);
        m_context.page.Event("/audio/speaker_volume_update");
        ShowDefaultVolumeLocked();
        if (m_context.engine)
            m_context.engine->SetApplicationSpeakerVolumePercentage(m_currentVolume);
    }
    Notify();
}

void StethoscopeVolumeControl::ShowDefaultVolumeLocked() {
    m_context.page.Call("setStethoscopeDefaultVolume(" + std::to_string(m_currentVolume) + ");");
}
