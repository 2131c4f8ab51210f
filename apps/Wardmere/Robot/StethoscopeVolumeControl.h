#pragma once
// The speaker volume in and outside stethoscope sessions: the volume the user sets during a
// session is kept as the stethoscope volume, the one set outside as the local volume, and
// each comes back when the mode changes. Observers are told of every change.
// No lock: each operation runs on its caller's thread.

#include "Anvelle/Subject.h"
#include "apps/Wardmere/Robot/StethoscopeContext.h"

class StethoscopeVolumeControl : public Subject {
public:
    static constexpr int kLocalMode = 0;
    static constexpr int kStethoscopeMode = 1;

    explicit StethoscopeVolumeControl(StethoscopeContext context);

    void Initialize(int mode, int localVolume, int stethoscopeVolume);
    int VolumeForMode(int mode) const;
    // fromVideoProgram: the video program changed its volume itself; only the page follows.
    void ChangeVolume(int volume, bool fromVideoProgram);
    void SwitchMode(int mode);

    int Mode() const { return m_mode; }
    int CurrentVolume() const { return m_currentVolume; }

private:
    void ShowDefaultVolume();

    StethoscopeContext m_context;
    int m_mode = kLocalMode;
    int m_localVolume = 50;
    int m_stethoscopeVolume = 50;
    int m_currentVolume = 50;
};
