/*
 * Records what the code under test sends to its page and lets a test thread block until a given
 * script has arrived. The fixture links the pieces: Context() hands out callbacks that write into
 * the fixture's page, along with a pointer to its engine. Global state is reset on both sides of a
 * test, so one test's handset state or stethoscope does not carry over into the next. The free
 * functions build audio input, as a packed message or a file on disk.
 */
#pragma once
// Test support for the stethoscope suites: page outputs that a test can wait on, robot audio
// messages, WAV files, and a fixture with a fresh product root, a media engine that is ready
// and runs on a manual clock, and clean global stethoscope state.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "Farrowby/Farrowby.h"
#include "Farrowby/StethoscopeAudio.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Stethoscope/HandsetState.h"
#include "apps/Wardmere/Stethoscope/StethoscopeContext.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/TempProductRoot.h"

// Callbacks may run on another thread than the test, so each method here takes the mutex before it
// touches either vector.
struct WaitablePage {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::vector<std::string> events;

    // The callbacks capture `this`, so the page must outlive every copy of the returned outputs.
    SessionOutputs Outputs() {
        SessionOutputs outputs;
        outputs.pageCall = [this](const std::string& script) {
            {
                std::lock_guard lock(mutex);
                calls.push_back(script);
            }
            // Notified after the inner scope has released the mutex, so a woken waiter can take it
            // at once.
            changed.notify_all();
            return true;
        };
        // Keeps only the path, drops the JSON value and wakes nobody: WaitForCall watches scripts,
        // not events.
        outputs.pageEvent = [this](const std::string& path, const Json::Value*) {
            std::lock_guard lock(mutex);
            events.push_back(path);
            return true;
        };
        return outputs;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    int Count(const std::string& script) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(calls.begin(), calls.end(), script));
    }
    // Matches the whole script and also finds calls recorded before the wait began; call Clear()
    // first to wait for a new one. Returns false on timeout.
    bool WaitForCall(const std::string& script, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            return std::find(calls.begin(), calls.end(), script) != calls.end();
        });
    }
    void Clear() {
        std::lock_guard lock(mutex);
        calls.clear();
        events.clear();
    }
};

// One robot audio message: id, then `samples` samples of `value`.
inline std::vector<std::uint8_t> AudioMessage(std::uint32_t id, std::size_t samples,
                                              std::int16_t value = 1000) {
    return FarrowbyAudio::PackRobotAudioMessage(id, std::vector<std::int16_t>(samples, value));
}

// A 16-bit mono PCM WAV file.
inline void WriteWavFile(const std::filesystem::path& path, int rate,
                         const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    // Writes the integer's bytes as they lie in memory, which gives the little-endian order WAV
    // needs only on a little-endian host.
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // Counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data header,
    // then the samples. 100 samples give 200 data bytes and 236 here.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second: one channel of two-byte samples, so a rate of 8000 gives 16000.
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

class StethoscopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        Jandrel::ClearRecorded();
        engine.SimulateManualAudioClock(true);
        engine.SimulateInitialized(true);
        engine.SimulatePacketReceptionBegun(true);
        g_handsetState->Set(HandsetState::kUnknown);
    }
    void TearDown() override {
        {
            // Reset under the global's mutex while page and engine still exist, since gtest
            // destroys the fixture's members only after TearDown.
            std::lock_guard lock(g_stethoscopeMutex);
            g_stethoscope.reset();
        }
        g_handsetState->Set(HandsetState::kUnknown);
        GallwentTestControl::Reset();
    }

    // Valid only during the test, as it points into this fixture.
    StethoscopeContext Context() { return StethoscopeContext{page.Outputs(), &engine}; }
    static void SetVideoSetup(const std::string& key, int value) {
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", key, value);
    }
    static std::string VideoSetup(const std::string& key) {
        std::string value;
        // The default makes an absent key distinguishable from a stored value.
        IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "Setup", key, &value,
                                         "<missing>", 64);
        return value;
    }
    static int Count(const std::vector<int>& values, int value) {
        return static_cast<int>(std::count(values.begin(), values.end(), value));
    }

    // Declared first, so it is constructed before the page and engine and destroyed after them.
    TempProductRoot root;
    WaitablePage page;
    Farrowby engine;
};
