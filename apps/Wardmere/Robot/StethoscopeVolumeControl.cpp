/*
 * Remembers one speaker volume per mode and keeps the current one in step with the page, the
 * engine and the observers. Initialize and SwitchMode load the current volume from the mode's
 * remembered value, and ChangeVolume writes it back. Initialize updates the page but neither sets
 * the engine nor notifies.
 */
#include "apps/Wardmere/Robot/StethoscopeVolumeControl.h"

#include <string>
#include <utility>

#include "Anvelle/Logger.h"
#include "Farrowby/Farrowby.h"

StethoscopeVolumeControl::StethoscopeVolumeControl(StethoscopeContext context)
    : m_context(std::move(context)) {}

void StethoscopeVolumeControl::Initialize(int mode, int localVolume, int stethoscopeVolume) {
    m_mode = mode;
    m_localVolume = localVolume;
    m_stethoscopeVolume = stethoscopeVolume;
    m_currentVolume = VolumeForMode(mode);
    ShowDefaultVolume();
    QX_LOG("Initialized with local = %d, stet = %d, mode = %d.", m_localVolume, m_stethoscopeVolume,
           m_mode);
}

int StethoscopeVolumeControl::VolumeForMode(int mode) const {
    if (mode == kLocalMode) return m_localVolume;
    if (mode == kStethoscopeMode) return m_stethoscopeVolume;
    return 0;
}

void StethoscopeVolumeControl::ChangeVolume(int volume, bool fromVideoProgram) {
    if (volume == m_currentVolume) {
        QX_LOG("%s", "No volume change.");
        return;
    }
    QX_LOG("Setting volume to %d from %d.", volume, m_currentVolume);
    m_currentVolume = volume;
    // From local 50 and stethoscope 80, a change to 60 in stethoscope mode leaves local at 50, and
    // a later return to stethoscope mode brings back 60.
    if (m_mode == kStethoscopeMode)
        m_stethoscopeVolume = volume;
    else if (m_mode == kLocalMode)
        m_localVolume = volume;
    // A change from elsewhere goes to the engine and is not echoed to the page; observers are
    // notified even without an engine.
    if (fromVideoProgram)
        ShowDefaultVolume();
    else if (m_context.engine)
        m_context.engine->SetApplicationSpeakerVolumePercentage(m_currentVolume);
    Notify();
}

void StethoscopeVolumeControl::SwitchMode(int mode) {
    QX_LOG("Switching to mode %d.", mode);
    m_mode = mode;
    m_currentVolume = VolumeForMode(mode);
    m_context.page.Event("/audio/speaker_volume_update");
    ShowDefaultVolume();
    if (m_context.engine) m_context.engine->SetApplicationSpeakerVolumePercentage(m_currentVolume);
    Notify();
}

void StethoscopeVolumeControl::ShowDefaultVolume() {
    m_context.page.Call("setStethoscopeDefaultVolume(" + std::to_string(m_currentVolume) + ");");
}
