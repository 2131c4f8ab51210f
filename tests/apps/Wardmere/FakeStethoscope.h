/*
 * Stands in for a session stethoscope and logs, as text, the calls made on it, so that a test can
 * compare their order and arguments. The fake sits in a holder that builds the StethoscopeAccess
 * passed to the code under test. That access points back into the holder's mutex, current fake and
 * release counter, so the holder must outlive it and stay at the same address.
 */
#pragma once
// Test support: a stethoscope that records what the session handlers ask of it.

#include <string>
#include <vector>

#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"

class FakeStethoscope : public SessionStethoscope {
public:
    // Kind and status are fixed here for the life of the fake; nothing below changes them.
    explicit FakeStethoscope(int kind, int status = 0) : m_kind(kind), m_status(status) {}
    int Kind() const override { return m_kind; }
    int Status() const override { return m_status; }
    void StopSession(bool quiet) override {
        calls.push_back("StopSession " + std::to_string(quiet ? 1 : 0));
    }
    // Only the length is logged; the bytes are not read, so a test may pass a pointer to anything.
    void OnAudioMessage(const std::uint8_t*, std::size_t length) override {
        calls.push_back("OnAudioMessage " + std::to_string(length));
    }
    void SetGain(int gain) override { calls.push_back("SetGain " + std::to_string(gain)); }
    void ChangeVolume(int volume, bool fromVideoProgram) override {
        calls.push_back("ChangeVolume " + std::to_string(volume) + " " +
                        std::to_string(fromVideoProgram ? 1 : 0));
    }
    // Echoes its argument, so the test's caller decides the readiness answer. Flags are logged as
    // words here but as 1 or 0 in StopSession and ChangeVolume.
    bool IsReady(bool ready) override {
        calls.push_back(std::string("IsReady ") + (ready ? "true" : "false"));
        return ready;
    }
    void StopIfPlaying() override { calls.push_back("StopIfPlaying"); }
    std::vector<std::string> calls;

private:
    int m_kind;
    int m_status;
};

// A StethoscopeAccess over one fake (or none).
struct FakeStethoscopeAccess {
    std::recursive_mutex lock;
    std::shared_ptr<FakeStethoscope> current;
    int releases = 0;
    StethoscopeAccess Access() {
        StethoscopeAccess access;
        access.lock = &lock;
        // With no current fake the cast yields a null pointer, which is the "none" case.
        access.current = [this] { return std::static_pointer_cast<SessionStethoscope>(current); };
        // Counts even when nothing is current. A test that wants to read the log after a release
        // must keep its own shared_ptr, since this may drop the last one.
        access.release = [this] {
            ++releases;
            current.reset();
        };
        return access;
    }
};
