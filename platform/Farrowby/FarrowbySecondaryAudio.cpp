// The secondary audio (the stethoscope's sound): frames queued by the session, played by one
// thread at the sound card's pace, or by a driven clock in tests.
#include <chrono>
#include <cstring>
#include <thread>

#include "Farrowby/Farrowby.h"
#include "Farrowby/FarrowbyCallRecord.h"

namespace {
constexpr std::uint32_t kBytesPerSample = 2;  // 16-bit mono
}  // namespace

void Farrowby::StartSecondaryAudioRendering() {
    // The call is recorded even when nothing starts. Frames queued before the start stay in the
    // queue and are the first to be played.
    std::lock_guard lock(m_mutex);
    Record("StartSecondaryAudioRendering");
    // A joinable m_player means the thread is already running, and assigning over a joinable
    // std::thread would terminate the program. With the manual clock, only
    // AdvanceSecondaryAudioClock plays frames.
    if (m_player.joinable() || m_manualAudioClock) return;
    // StopPlayer leaves this flag true, so it must be cleared before the new thread tests it.
    // PlayerMain first waits for m_mutex, which is held here until return.
    m_playerStop = false;
    m_player = std::thread(&Farrowby::PlayerMain, this);
}

void Farrowby::StopSecondaryAudioRendering() {
    // StopPlayer locks m_mutex itself and waits for the thread, so it has to run before the lock
    // below is taken.
    StopPlayer();
    std::lock_guard lock(m_mutex);
    Record("StopSecondaryAudioRendering");
    m_audioQueue.clear();
    // The partial count belongs to the front frame and has to go with the queue, or
    // QueuedSamplesLocked would subtract it from an empty sum and wrap around.
    m_partialFrameBytes = 0;
    m_queueChanged.notify_all();
}

// The thread object is moved out under the lock but joined outside it, because PlayerMain needs
// m_mutex to wake from its wait and see the flag. After the move m_player is not joinable, so a
// second call does nothing and a later start can create a new thread.
void Farrowby::StopPlayer() {
    std::thread player;
    {
        std::lock_guard lock(m_mutex);
        m_playerStop = true;
        player = std::move(m_player);
    }
    m_playerWake.notify_all();
    if (player.joinable()) player.join();
}

void Farrowby::PlayerMain() {
    // The 64-bit product comes before the division, so no fraction is lost early. For example,
    // 8000 Hz and a 20 ms period would give 160 samples, or 320 bytes.
    constexpr std::uint64_t kBytesPerPeriod =
        std::uint64_t(kSampleRate) * kPlayerPeriodMs / 1000 * kBytesPerSample;
    std::unique_lock lock(m_mutex);
    auto next = std::chrono::steady_clock::now();
    while (!m_playerStop) {
        // Deadlines advance from the previous deadline, not from the time of waking, so small
        // delays do not add up and a late wake is made up by shorter waits.
        next += std::chrono::milliseconds(kPlayerPeriodMs);
        // The wait releases m_mutex, which lets other methods queue and read frames between
        // periods. A true result means a stop was requested, and this period is not played.
        if (m_playerWake.wait_until(lock, next, [this] { return m_playerStop; })) break;
        PlayLocked(kBytesPerPeriod);
    }
}

// Consumes up to budget bytes from the front of the queue; the caller holds m_mutex. With 320-byte
// frames, 200 bytes already played and a budget of 320, it takes 120, pops the frame, then takes
// 200 of the next. Budget left over when the queue runs empty is dropped and not counted as
// played.
void Farrowby::PlayLocked(std::uint64_t budget) {
    while (budget > 0 && !m_audioQueue.empty()) {
        const std::uint64_t left = m_audioQueue.front().size - m_partialFrameBytes;
        const std::uint64_t take = std::min(left, budget);
        budget -= take;
        m_partialFrameBytes += take;
        m_playedSamples += take / kBytesPerSample;
        if (m_partialFrameBytes >= m_audioQueue.front().size) {
            m_audioQueue.pop_front();
            m_partialFrameBytes = 0;
        }
    }
    m_queueChanged.notify_all();
}

std::uint32_t Farrowby::QueuedSamplesLocked() const {
    std::uint64_t bytes = 0;
    for (const auto& f : m_audioQueue) bytes += f.size;
    // Only the front frame can be partly played, and PlayLocked resets the partial count when it
    // pops that frame, so the subtraction cannot go below zero.
    return static_cast<std::uint32_t>((bytes - m_partialFrameBytes) / kBytesPerSample);
}

// Turning the manual clock off does not restart the thread; that takes another
// StartSecondaryAudioRendering.
void Farrowby::SimulateManualAudioClock(bool manual) {
    if (manual) StopPlayer();
    std::lock_guard lock(m_mutex);
    m_manualAudioClock = manual;
}

void Farrowby::AdvanceSecondaryAudioClock(std::uint32_t samples) {
    std::lock_guard lock(m_mutex);
    PlayLocked(std::uint64_t(samples) * kBytesPerSample);
}

bool Farrowby::WaitForSamplesAhead(const std::function<bool(std::uint32_t)>& condition,
                                   std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // The condition is evaluated with m_mutex held, first at once and then after each change of
    // the queue. On timeout the result is whatever the condition says at that moment.
    return m_queueChanged.wait_for(lock, timeout, [&] { return condition(QueuedSamplesLocked()); });
}

// Splits one block into equal frames, returning frameCount on success and 0 on refusal. The caller
// sizes each record's data buffer beforehand, as the buffers are not grown here.
int Farrowby::StuffAudioFrames(std::vector<AudioFrame>& records, const void* data,
                               std::uint32_t length, int frameCount, std::uint32_t timestamp) {
    if (!data || length == 0 || frameCount <= 0 || length % frameCount != 0 ||
        static_cast<size_t>(frameCount) > records.size())
        return 0;
    const std::uint32_t frameBytes = length / frameCount;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // All buffers are checked before the first copy, so a refused call leaves every record
    // unchanged.
    for (int i = 0; i < frameCount; ++i)
        if (records[i].data.size() < frameBytes) return 0;
    for (int i = 0; i < frameCount; ++i) {
        AudioFrame& r = records[i];
        std::memcpy(r.data.data(), bytes + size_t(i) * frameBytes, frameBytes);
        r.size = frameBytes;
        // Timestamps count samples, not bytes: 640 bytes in 2 frames make 320-byte frames, so the
        // second is stamped 160 after the first.
        r.timestamp = timestamp + i * (frameBytes / kBytesPerSample);
    }
    return frameCount;
}

void Farrowby::ReceiveSecondaryAudioFrames(const std::vector<AudioFrame>& records, int count) {
    std::lock_guard lock(m_mutex);
    const int n = std::clamp(count, 0, static_cast<int>(records.size()));
    for (int i = 0; i < n; ++i) {
        AudioFrame copy;
        // Only the first size bytes are copied, since a record's buffer may be larger than its
        // frame. The queue owns its copy, so the caller can reuse the records.
        copy.data.assign(records[i].data.begin(), records[i].data.begin() + records[i].size);
        copy.size = records[i].size;
        copy.timestamp = records[i].timestamp;
        m_audioQueue.push_back(std::move(copy));
    }
    m_queueChanged.notify_all();
}

bool Farrowby::GetNumSamplesAhead(std::uint32_t& samples) const {
    std::lock_guard lock(m_mutex);
    // Until Initialize has succeeded, the caller's variable is left untouched.
    if (!m_initialized) return false;
    samples = QueuedSamplesLocked();
    return true;
}

std::uint32_t Farrowby::GetFirstStethoscopeAudioSample() const {
    std::lock_guard lock(m_mutex);
    // This is the stamp of the front frame's start, even when part of it has been played. An empty
    // queue also gives 0, so 0 alone does not tell the two cases apart.
    return m_audioQueue.empty() ? 0 : m_audioQueue.front().timestamp;
}

void Farrowby::SetAudioVideoDelayMs(int ms) {
    FARROWBY_RECORD("SetAudioVideoDelayMs", ms);
}
void Farrowby::StartRenderingDelayedVideo(int ms) {
    FARROWBY_RECORD("StartRenderingDelayedVideo", ms);
}
