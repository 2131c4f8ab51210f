#pragma once
// A digital stethoscope on the robot, played during a session: the robot's own (PCP) or a
// Bluetooth one paired with it (Eko). Both share the render path of StethoscopeNonSerial.
//
// Threads: robot audio arrives on the SIP manager's thread (g_stethoscopeMutex held); the UI
// thread, REST tasks and the render thread start and stop sessions. Status transitions take
// the status mutex; the status itself is atomic, so the render thread and StopIfPlaying read
// it without the lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"

class Stethoscope : public SessionStethoscope {
public:
    enum StethoscopeStatus : std::int32_t {
        IDLE = 0,
        STOPPING = 1,
        PLAYING = 2,
        UNAVAILABLE = 3,      // media engine not ready, or the handset is on
        SWITCHING_AUDIO = 4,  // Bluetooth only: the robot goes back to its normal audio
        AUDIO_SWITCHED = 5,   // Bluetooth only: normal audio again, stethoscope still paired
    };

    ~Stethoscope() override = default;
    virtual bool Initialize() = 0;
    virtual void OnStartStop() = 0;  // the page's start/stop button
    virtual void StartSession() = 0;
    virtual void SetAvailable(bool available) = 0;
    virtual void SelectBellFilter() = 0;
    virtual void SelectDiaphragmFilter() = 0;
    virtual std::string GetButtonId() const = 0;
    virtual void ShowNotReadyMessage() = 0;

    int Status() const override { return m_status.load(); }

protected:
    void SetStatus(int status) { m_status.store(status); }

    mutable std::recursive_mutex m_statusMutex;  // held across each status transition

private:
    std::atomic<int> m_status{IDLE};
};
