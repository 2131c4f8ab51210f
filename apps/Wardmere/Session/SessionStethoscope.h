#pragma once
// What the session's robot-message and frame handlers need of the current stethoscope, until
// the stethoscope classes are merged: its kind, stopping its session and handing it audio.
// The owner of the current stethoscope supplies the accessor and the lock that guards it.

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
    virtual void StopSession(int reason) = 0;
    virtual void OnAudioMessage(const char* payload, unsigned int length) = 0;
    virtual void SetGain(unsigned int gain) = 0;
    virtual void ChangeVolume(int volume, int flag) = 0;
    virtual void IsReady(bool ready) = 0;
    virtual void StopIfPlaying() = 0;
};

struct StethoscopeAccess {
    std::mutex* lock = nullptr;  // the stethoscope lock; null: no stethoscope support
    std::function<std::shared_ptr<SessionStethoscope>()> current;
    std::function<void()> release;  // StethoscopeFactory::ReleaseStethoscope
};

struct SessionOutputs;
// "setStethoscopeStatusText(<text>, on, error);" with line breaks shown as "<BR>"; the text is
// a quoted literal (robot texts must not end the literal).
void ShowStethoscopeStatusText(const SessionOutputs& outputs, const std::string& text, bool on,
                               bool error);
