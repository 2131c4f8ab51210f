#pragma once
// The speaker volume in and outside stethoscope sessions: the volume the user sets during a
// session is kept as the stethoscope volume, the one set outside as the local volume, and
// each comes back when the mode changes. Observers are told of every change.
// Any thread (the UI, REST tasks, the stethoscope's audio threads): one lock holds each
// operation together with what it tells the page and the media engine, so those follow the
// changes in their order; observers are told after it is released.

#include <mutex>

#include "Anvelle/Subject.h"
#include "apps/Wardmere/Stethoscope/StethoscopeContext.h"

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

    int Mode() const;
    int CurrentVolume() const;

private:
    int VolumeForModeLocked(int mode) const;
    void ShowDefaultVolumeLocked();

    const StethoscopeContext m_context;
    mutable std::mutex m_mutex;  // guards the four values below
    int m_mode = kLocalMode;
    int m_localVolume = 50;
    int m_stethoscopeVolume = 50;
    int m_currentVolume = 50;
};
