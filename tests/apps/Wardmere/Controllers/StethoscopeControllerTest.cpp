/*
 * Checks that the stethoscope routes turn PUT requests into calls on the object in g_stethoscope,
 * with g_stethoscopeMutex held during each recorded call. A test installs a recording fake under
 * that mutex, sends requests through the controller fixture and then compares the recorded calls.
 * Further tests cover the answers when no stethoscope is installed and the name chosen from
 * g_stethoscopeType. These globals outlive a single test, so teardown clears the pointer and the
 * name test resets the type itself.
 */
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ControllerTestFixture.h"
#include "apps/Wardmere/Stethoscope/Stethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeFactory.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"

namespace {

// Records each operation and whether the stethoscope lock was held while it ran.
class RecordingStethoscope : public Stethoscope {
public:
    std::vector<std::string> calls;
    // Goes only from true to false, so one call made without the lock is remembered. It stays true
    // when nothing was called, which is why the test also compares calls.
    bool lockHeldEveryTime = true;

    int Kind() const override { return kPcp; }
    bool Initialize() override { return true; }
    void OnStartStop() override { Record("OnStartStop"); }
    void StartSession() override { Record("StartSession"); }
    void StopSession(bool) override { Record("StopSession"); }
    void StopIfPlaying() override { Record("StopIfPlaying"); }
    void OnAudioMessage(const std::uint8_t*, std::size_t) override { Record("OnAudioMessage"); }
    void ChangeVolume(int volume, bool fromVideoProgram) override {
        // The suffix records the flag: volume 35 with false becomes "ChangeVolume 35 page".
        Record("ChangeVolume " + std::to_string(volume) + (fromVideoProgram ? " video" : " page"));
    }
    void SetGain(int gain) override { Record("SetGain " + std::to_string(gain)); }
    void SetAvailable(bool) override { Record("SetAvailable"); }
    bool IsReady(bool) override { return true; }
    void SelectBellFilter() override { Record("SelectBellFilter"); }
    void SelectDiaphragmFilter() override { Record("SelectDiaphragmFilter"); }
    std::string GetButtonId() const override { return "button"; }
    void ShowNotReadyMessage() override {}

private:
    void Record(const std::string& call) {
        calls.push_back(call);
        // The probe needs a thread of its own, because try_lock from the thread that already owns
        // the mutex would not give a usable answer. std::launch::async forces that thread, and
        // get() waits for the result while the caller is still inside the recorded call.
        const bool free = std::async(std::launch::async, [] {
                              if (!g_stethoscopeMutex.try_lock()) return false;
                              // A successful probe must release the mutex again, or the next lock
                              // would block.
                              g_stethoscopeMutex.unlock();
                              return true;
                          }).get();
        if (free) lockHeldEveryTime = false;
    }
};

class StethoscopeControllerTest : public ControllerTest {
protected:
    void TearDown() override {
        std::lock_guard lock(g_stethoscopeMutex);
        g_stethoscope.reset();
        ControllerTest::TearDown();
    }
    // The test shares ownership with the global, so it can read the record after the requests.
    std::shared_ptr<RecordingStethoscope> Install() {
        auto stethoscope = std::make_shared<RecordingStethoscope>();
        std::lock_guard lock(g_stethoscopeMutex);
        g_stethoscope = stethoscope;
        return stethoscope;
    }
};

}  // namespace

TEST_F(StethoscopeControllerTest, ButtonsReachTheCurrentStethoscopeUnderItsLock) {
    const auto stethoscope = Install();
    EXPECT_EQ(CallText("PUT", "app/stethoscope/set_filter_bell"), "true");
    EXPECT_EQ(CallText("PUT", "app/stethoscope/set_filter_diaphragm"), "true");
    // The fraction is dropped, not rounded: 7.9 reaches the stethoscope as 7.
    EXPECT_EQ(CallText("PUT", "app/stethoscope/set_gain", R"({"gainLevel":7.9})"), "true");
    EXPECT_EQ(CallText("PUT", "app/stethoscope/set_volume", R"({"volumeLevel":35})"), "true");
    EXPECT_EQ(CallText("PUT", "app/stethoscope/start_or_stop"), "true");
    // A gain sent as a string and a body that is an array both throw; the list below shows that
    // neither added a call.
    EXPECT_THROW(Call("PUT", "app/stethoscope/set_gain", R"({"gainLevel":"7"})"), std::exception);
    EXPECT_THROW(Call("PUT", "app/stethoscope/set_volume", "[35]"), std::exception);
    EXPECT_EQ(stethoscope->calls,
              (std::vector<std::string>{"SelectBellFilter", "SelectDiaphragmFilter", "SetGain 7",
                                        "ChangeVolume 35 page", "OnStartStop"}));
    EXPECT_TRUE(stethoscope->lockHeldEveryTime);
}

TEST_F(StethoscopeControllerTest, WithoutAStethoscopeEveryPutAnswersTrue) {
    for (const char* route : {"set_filter_bell", "set_filter_diaphragm", "start_or_stop"})
        EXPECT_EQ(CallText("PUT", std::string("app/stethoscope/") + route), "true") << route;
    // The gain body is valid here, while the volume body lacks its field and is still accepted.
    EXPECT_EQ(CallText("PUT", "app/stethoscope/set_gain", R"({"gainLevel":3})"), "true");
    EXPECT_EQ(CallText("PUT", "app/stethoscope/set_volume", "{}"), "true");
    EXPECT_THROW(Call("PUT", "app/stethoscope/set_gain", R"({"gainLevel":"7"})"), std::exception)
        << "the body is read before the stethoscope is looked at";
}

TEST_F(StethoscopeControllerTest, NameOfTheLastStethoscopeType) {
    g_stethoscopeType = StethoscopeFactory::kEkoType;
    EXPECT_EQ(CallText("GET", "app/stethoscope/get_name"), "\"EkoStethoscope\"");
    g_stethoscopeType = StethoscopeFactory::kPcpType;
    EXPECT_EQ(CallText("GET", "app/stethoscope/get_name"), "\"PCPStethoscope\"");
    // 9 matches neither known type, so the name falls back to "Unknown".
    g_stethoscopeType = 9;
    EXPECT_EQ(CallText("GET", "app/stethoscope/get_name"), "\"Unknown\"");
    // TearDown does not touch this global, so the test resets it itself.
    g_stethoscopeType = 0;
}
