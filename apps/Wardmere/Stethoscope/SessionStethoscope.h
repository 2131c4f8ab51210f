#pragma once
// What the session's robot-message and frame handlers need of the current stethoscope: its
// kind, stopping its session and handing it audio. Stethoscope (Stethoscope.h) is the full
// interface; the owner of the current stethoscope supplies the accessor and the lock that
// guards it (StationStethoscopeAccess in StethoscopeShellSteps.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class SessionStethoscope {
public:
    static constexpr int kPcp = 1;
    static constexpr int kEko = 2;
    static constexpr int kStatusPlaying = 2;
    virtual ~SessionStethoscope() = default;
    virtual int Kind() const = 0;
    virtual int Status() const = 0;
    // quiet: the PCP stethoscope leaves the status line as it is.
    virtual void StopSession(bool quiet) = 0;
    virtual void OnAudioMessage(const std::uint8_t* data, std::size_t length) = 0;
    virtual void SetGain(int gain) = 0;
    virtual void ChangeVolume(int volume, bool fromVideoProgram) = 0;
    virtual bool IsReady(bool available) = 0;
    virtual void StopIfPlaying() = 0;
};

struct StethoscopeAccess {
    std::recursive_mutex* lock = nullptr;  // the stethoscope lock; null: no stethoscope support
    std::function<std::shared_ptr<SessionStethoscope>()> current;
    std::function<void()> release;  // StethoscopeFactory::ReleaseStethoscope
};

struct SessionOutputs;
// "setStethoscopeStatusText(<text>, on, error);" with line breaks shown as "<BR>"; the text is
// a quoted literal (robot texts must not end the literal).
void ShowStethoscopeStatusText(const SessionOutputs& outputs, const std::string& text, bool on,
                               bool error);
