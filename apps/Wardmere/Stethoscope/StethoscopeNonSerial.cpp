/*
 * Feeds stethoscope sound to the media engine as secondary audio and keeps status, page button and
 * debug dumps in step with the session. Incoming sound goes through WriteToCircularBuffer into a
 * ring. The render thread waits for the first bytes, sends silence until the ring is full, then
 * passes frames from ring to engine with running timestamps, returning to silence when the ring
 * runs dry. It ends when the status leaves PLAYING, on an exit request or after a failed fill.
 * Initialize attaches the object to the volume and handset states; the destructor detaches it and
 * joins the thread.
 */
#include "apps/Wardmere/Stethoscope/StethoscopeNonSerial.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <utility>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxPaths.h"
#include "Brisolt/ThreadName.h"
#include "Farrowby/Farrowby.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Stethoscope/HandsetState.h"
#include "apps/Wardmere/Stethoscope/StethoscopeCircularBuffer.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "sharedportable/Model/KZAction.h"
#include "win32/ThreadPriority.h"

namespace {
constexpr int kVideoStethoscopeState = 46;
constexpr int kFirstByteWaitPasses = 750;  // 15 s
constexpr int kFillPasses = 500;           // 10 s
// Length of one wait in WaitForExitEvent. The two pass counts above are multiples of it, so
// changing it changes both time-outs.
constexpr auto kRenderPeriod = std::chrono::milliseconds(20);
// Decides only when the shutdown logs an error; the join that follows has no limit.
constexpr auto kThreadEndWait = std::chrono::milliseconds(2000);
constexpr int kDelayedVideoMs = 1000;
}  // namespace

StethoscopeNonSerial::StethoscopeNonSerial(StethoscopeContext context)
    : m_context(std::move(context)),
      m_volume(m_context),
      m_ring(std::make_unique<StethoscopeCircularBuffer>(kRingBytes)),
      m_frames(kFrameRecords) {
    // The frame buffers get their full size once here, and RenderAudio reuses them for each frame
    // it sends.
    for (AudioFrame& frame : m_frames) {
        frame.data.assign(kFrameBytes, 0);
        frame.size = kFrameBytes;
    }
}

StethoscopeNonSerial::~StethoscopeNonSerial() {
    if (g_handsetState) g_handsetState->Detach(this);
    m_volume.Detach(this);
    // The thread reads the ring buffer and the frames: it ends before they go.
    ShutdownAudioRenderThread();
    m_frames.clear();
    m_ring.reset();
}

bool StethoscopeNonSerial::Initialize() {
    m_volume.Attach(this);
    if (g_handsetState) g_handsetState->Attach(this);
    return true;
}

void StethoscopeNonSerial::StartSession() {
    OpenDumps();
}

void StethoscopeNonSerial::StopSession(bool) {
    CloseDumps();
}

void StethoscopeNonSerial::ChangeVolume(int volume, bool fromVideoProgram) {
    m_volume.ChangeVolume(volume, fromVideoProgram);
}

std::size_t StethoscopeNonSerial::BufferedBytes() const {
    return m_ring ? m_ring->size() : 0;
}

// ---- availability and the page button ----

void StethoscopeNonSerial::SetAvailable(bool available) {
    if (available) {
        SetButtonEnabled();
    } else {
        // Must come before IsReady(false), which overwrites PLAYING with UNAVAILABLE; after that
        // there would be no playing session left to recognise.
        StopIfPlaying();
        IsReady(false);
    }
}

// Returns whether the engine is ready, whatever available says: IsReady(false) can return true and
// still set the status to UNAVAILABLE. A session that is PLAYING keeps its status as long as both
// conditions hold, because only UNAVAILABLE goes back to IDLE.
bool StethoscopeNonSerial::IsReady(bool available) {
    const bool ready = m_context.engine && m_context.engine->IsInitialized() &&
                       m_context.engine->HasPacketReceptionBegun();
    std::lock_guard lock(m_statusMutex);
    if (available && ready) {
        if (Status() == UNAVAILABLE) SetStatus(IDLE);
    } else {
        // Replaces PLAYING too, which makes the render loop end at its next status check.
        SetStatus(UNAVAILABLE);
    }
    return ready;
}

void StethoscopeNonSerial::Update(Subject* subject) {
    if (subject) SetButtonEnabled();
}

void StethoscopeNonSerial::SetButtonEnabled() {
    // While the handset state is unknown, neither branch runs, and button and status stay as they
    // are.
    const int handset = g_handsetState ? g_handsetState->Value() : HandsetState::kUnknown;
    if (handset == HandsetState::kOn) {
        IsReady(false);
        m_context.page.Call("$('#" + GetButtonId() +
                            "').prop('disabled', true).addClass('disabled')");
    } else if (handset == HandsetState::kOff) {
        IsReady(true);
        m_context.page.Call("$('#" + GetButtonId() +
                            "').prop('disabled', false).removeClass('disabled')");
    }
}

// ---- outputs ----

void StethoscopeNonSerial::ShowStatusText(const std::string& text, bool on, bool error) {
    ShowStethoscopeStatusText(m_context.page, text, on, error);
}

void StethoscopeNonSerial::SendRobotCommand(const std::string& command) {
    KZAction::SendCommand(command);
}

int StethoscopeNonSerial::ReadVideoSetupInt(const char* key, int fallback) {
    int value = fallback;
    IniUtils::ReadValue<int>(IniUtils::IniFile::GetVideoIniPath(), "Setup", key, &value, fallback,
                             32);
    return value;
}

void StethoscopeNonSerial::PostStethoscopeStateToVideo(int on) {
    Jandrel::PostMessage(kVideoStethoscopeState, on);
}

// Only notes the wish; StartSecondaryAudioIfRequested carries it out once the status is PLAYING.
void StethoscopeNonSerial::RequestSecondaryAudio() {
    std::lock_guard lock(m_secondaryAudioMutex);
    m_secondaryAudioPending = true;
}

bool StethoscopeNonSerial::StartSecondaryAudioIfRequested() {
    std::lock_guard lock(m_secondaryAudioMutex);
    // A request made before the status is PLAYING stays pending for a later call. Once served it
    // is cleared, so repeated calls start the rendering once per request.
    if (!m_secondaryAudioPending || Status() != PLAYING) return false;
    m_secondaryAudioPending = false;
    m_context.page.Call("setStethoscopeAudioRendering(true);");
    if (m_context.engine) m_context.engine->StartSecondaryAudioRendering();
    return true;
}

void StethoscopeNonSerial::StopSecondaryAudio() {
    std::lock_guard lock(m_secondaryAudioMutex);
    // Drops a request not yet served, so that a later StartSecondaryAudioIfRequested does not turn
    // the sound on again after the stop.
    m_secondaryAudioPending = false;
    if (m_context.engine) m_context.engine->StopSecondaryAudioRendering();
    m_context.page.Call("setStethoscopeAudioRendering(false);");
}

void StethoscopeNonSerial::WriteToCircularBuffer(const void* data, unsigned length) {
    // Sound that does not fit is dropped, as the ring stores what it has room for and the returned
    // count is not used.
    if (m_ring) m_ring->write(data, length);
}

void StethoscopeNonSerial::RenderAudio(const std::uint8_t* frame, std::size_t length,
                                       int frameCount, std::uint32_t timestamp) {
    if (!frame || length == 0) {
        QX_LOG("%s", "ERROR: Invalid arguments");
        return;
    }
    if (!m_context.engine) return;
    const int filled = Farrowby::StuffAudioFrames(
        m_frames, frame, static_cast<std::uint32_t>(length), frameCount, timestamp);
    if (filled > 0) m_context.engine->ReceiveSecondaryAudioFrames(m_frames, filled);
}

// ---- debug dumps ----

void StethoscopeNonSerial::OpenDumps() {
    bool enabled = false;
    IniUtils::ReadValue<bool>(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                              "RawStethoscopeAudioToFile", &enabled, false, 16);
    m_dumpEnabled = enabled;
    if (!m_dumpEnabled) return;
    // Both files of a session carry the same stamp in seconds, which pairs the raw sound with its
    // upsampled form.
    const std::string stamp = std::to_string(static_cast<long long>(std::time(nullptr)));
    const std::filesystem::path folder = QxPaths::PathStr(8, false);
    const std::string rawPath = (folder / ("StethoscopeRawAudio-" + stamp + ".raw")).string();
    {
        std::lock_guard lock(m_rawDumpMutex);
        m_rawDump.open(rawPath, std::ios::binary | std::ios::trunc);
        if (!m_rawDump.is_open()) {
            QX_LOG("Failed to open audio file for writing: %s", rawPath.c_str());
            m_dumpEnabled = false;
            return;
        }
    }
    const std::string upsampledPath =
        (folder / ("StethoscopeUpsampledAudio-" + stamp + ".raw")).string();
    std::lock_guard lock(m_upsampledDumpMutex);
    m_upsampledDump.open(upsampledPath, std::ios::binary | std::ios::trunc);
    if (!m_upsampledDump.is_open()) {
        QX_LOG("Failed to open upsampled audio file for writing: %s", upsampledPath.c_str());
        m_dumpEnabled = false;
    }
}

void StethoscopeNonSerial::CloseDumps() {
    if (!m_dumpEnabled) return;
    {
        std::lock_guard lock(m_rawDumpMutex);
        if (m_rawDump.is_open()) m_rawDump.close();
    }
    std::lock_guard lock(m_upsampledDumpMutex);
    if (m_upsampledDump.is_open()) m_upsampledDump.close();
}

void StethoscopeNonSerial::WriteRawAudio(const void* data, int length) {
    if (!m_dumpEnabled || !data || length <= 0) return;
    // Tries the lock instead of waiting, so the audio path is not held up by a dump being opened
    // or closed; the block is then missing from the file.
    std::unique_lock lock(m_rawDumpMutex, std::try_to_lock);
    if (lock && m_rawDump.is_open()) m_rawDump.write(static_cast<const char*>(data), length);
}

void StethoscopeNonSerial::WriteUpsampledAudio(const void* data, int length) {
    if (!m_dumpEnabled || !data || length <= 0) return;
    std::unique_lock lock(m_upsampledDumpMutex, std::try_to_lock);
    if (lock && m_upsampledDump.is_open())
        m_upsampledDump.write(static_cast<const char*>(data), length);
}

// ---- the render thread ----

namespace {
// Set by each render thread to the object it works for and null on other threads, so a shutdown
// can tell that it is running on the very thread it would join.
thread_local const StethoscopeNonSerial* t_renderingFor = nullptr;
}

// Joins a previous thread first, including one that ended by itself and is still joinable. The
// lifecycle mutex keeps starts and shutdowns from overlapping.
void StethoscopeNonSerial::StartAudioRenderThread() {
    std::lock_guard lifecycle(m_renderLifecycleMutex);
    if (m_renderThread.joinable()) {
        {
            std::lock_guard lock(m_exitMutex);
            m_exitRequested = true;
        }
        m_exitEvent.notify_all();
        m_renderThread.join();
        std::lock_guard lock(m_exitMutex);
        // Cleared only after the join: earlier, the old thread could miss the request; left set,
        // the new thread would quit at its first wait.
        m_exitRequested = false;
    }
    try {
        {
            std::lock_guard lock(m_exitMutex);
            // Set before the thread exists, so that a thread ending at once cannot have its end
            // mark overwritten by a late true.
            m_renderRunning = true;
        }
        m_renderThread = std::thread(&StethoscopeNonSerial::AudioRenderThread, this);
    } catch (const std::system_error&) {
        std::lock_guard lock(m_exitMutex);
        m_renderRunning = false;
        QX_LOG("%s", "Failed to create AudioRenderThread");
        return;
    }
    if (!SetThreadPriority(m_renderThread, THREAD_PRIORITY_HIGHEST))
        QX_LOG("%s", "Failed to set priority on thread.");
}

void StethoscopeNonSerial::ShutdownAudioRenderThread() {
    // A thread cannot join itself. The render thread leaves by returning, and the next start or a
    // shutdown from another thread joins it.
    if (t_renderingFor == this) return;
    std::lock_guard lifecycle(m_renderLifecycleMutex);
    if (!m_renderThread.joinable()) return;
    QX_LOG_ENTER();
    {
        // One condition variable carries both signals, the exit request to the thread and its end
        // mark back. The wait releases the mutex so the thread can take it, and the block closes
        // before the join because a thread still running needs the mutex to finish.
        std::unique_lock lock(m_exitMutex);
        m_exitRequested = true;
        m_exitEvent.notify_all();
        if (!m_exitEvent.wait_for(lock, kThreadEndWait, [this] { return !m_renderRunning; }))
            QX_LOG("%s",
                   "ERROR: AudioRenderThread did not end within 2000 ms; waiting for it to end.");
    }
    // Joined, never given up: the thread uses this object's buffers to its last step.
    m_renderThread.join();
    {
        std::lock_guard lock(m_exitMutex);
        m_exitRequested = false;
    }
    QX_LOG_RETURN();
}

// Serves as both the pace of the render thread and its stop check: false after 20 ms without a
// request, true at once when one is set. The flag stays set until the joining side clears it, so
// later waits also return true.
bool StethoscopeNonSerial::WaitForExitEvent() {
    std::unique_lock lock(m_exitMutex);
    return m_exitEvent.wait_for(lock, kRenderPeriod, [this] { return m_exitRequested; });
}

// Sends a silent frame per pass until the ring is full. False means an exit request or a time-out;
// true also covers a status that left PLAYING, so callers check the status again. The ring and the
// engine must exist, which AudioRenderThread checks beforehand.
bool StethoscopeNonSerial::FillBuffer(std::uint32_t& timestamp) {
    QX_LOG_ENTER();
    std::size_t buffered = m_ring->size();
    int passes = 0;
    while (buffered < kRingBytes && Status() == PLAYING) {
        // Read before the wait, so that a first sample changing during this pass is noticed below.
        const std::uint32_t firstBefore = m_context.engine->GetFirstStethoscopeAudioSample();
        if (WaitForExitEvent()) {
            QX_LOG("%s", "Return. Stopping thread due to exit event received");
            return false;
        }
        buffered = m_ring->size();
        RenderAudio(m_silence.data(), kFrameBytes, 1, 0);
        const std::uint32_t first = m_context.engine->GetFirstStethoscopeAudioSample();
        if (first != 0) {
            // Takes the engine's first sample as the base when there is none yet or it has
            // changed. Otherwise the timestamp just advances one frame per pass, so on return it
            // stands one frame past the last silent one.
            if (timestamp == 0 || first != firstBefore) timestamp = first;
            timestamp += kFrameSamples;
        }
        // Counts the whole fill and is not reset by progress: a ring that fills too slowly times
        // out like one that gets nothing.
        if (++passes >= kFillPasses) {
            QX_LOG("%s", "Return. Timed out while waiting for stethoscope buffers to fill");
            return false;
        }
    }
    QX_LOG_RETURN();
    return true;
}

void StethoscopeNonSerial::AudioRenderThread() {
    t_renderingFor = this;
    // Its destructor reports the end on each way out of the function, so a waiting shutdown wakes
    // up after early returns too.
    struct EndMark {
        StethoscopeNonSerial* self;
        ~EndMark() {
            std::lock_guard lock(self->m_exitMutex);
            self->m_renderRunning = false;
            self->m_exitEvent.notify_all();
        }
    } endMark{this};
    SetCurrentThreadName("StethoscopeAudioRender Thread", "Vixa", false);
    QX_LOG_ENTER();
    if (!m_ring || !m_context.engine) {
        QX_LOG("%s", "Return. ERROR: m_pCircBuffer is nullptr");
        return;
    }
    // Removes sound left from an earlier session, which would otherwise be played and would end
    // the wait for the first byte at once.
    m_ring->clear();
    // Running out of passes is not a failure here: FillBuffer then gives the robot its own 10 s,
    // so a silent robot ends the session after about 25 s.
    for (int pass = 0; m_ring->empty() && pass < kFirstByteWaitPasses; ++pass) {
        if (WaitForExitEvent()) {
            QX_LOG("%s", "Return. Stopping thread due to exit event received");
            return;
        }
    }
    Farrowby& engine = *m_context.engine;
    std::uint32_t timestamp = 0;
    if (!FillBuffer(timestamp)) {
        StopSession(false);
        QX_LOG("%s", "Return. Stopping thread after failing to initially fill audio buffer");
        return;
    }
    engine.StartRenderingDelayedVideo(kDelayedVideoMs);
    while (Status() == PLAYING) {
        std::uint32_t ahead = 0;
        // One pass about every 20 ms; the loop also ends when the engine cannot say how far ahead
        // it is.
        if (WaitForExitEvent() || !engine.GetNumSamplesAhead(ahead)) break;
        bool stopped = false;
        // Tops the engine up to the limit in one go, so a late pass is made good by several
        // frames.
        while (ahead < kMaxSamplesAhead) {
            const std::size_t buffered = m_ring->size();
            // The delay follows the fill level, a full ring counting as 1000 ms: half full gives
            // 500.
            engine.SetAudioVideoDelayMs(static_cast<int>(buffered / double(kRingBytes) * 1000));
            if (buffered >= kFrameBytes) {
                // The level was checked just above, so a short read means that something else
                // emptied the ring in between.
                if (m_ring->read(m_renderFrame.data(), kFrameBytes) != kFrameBytes) {
                    QX_LOG("%s", "ERROR: Read incorrect number of bytes from circular buffer");
                    break;
                }
                RenderAudio(m_renderFrame.data(), kFrameBytes, 1, timestamp);
                if (!engine.GetNumSamplesAhead(ahead)) break;
                // Moves on by exactly one frame, so successive frames join without a gap or
                // overlap.
                timestamp += kFrameSamples;
                continue;
            }
            // Ran dry: silence until a second has gathered again.
            engine.SetAudioVideoDelayMs(0);
            ShowNotReadyMessage();
            if (!FillBuffer(timestamp)) {
                StopSession(false);
                QX_LOG("%s",
                       "Return. Stopping thread after failing to fill audio buffer after it "
                       "became empty");
                return;
            }
            engine.StartRenderingDelayedVideo(kDelayedVideoMs);
            // FillBuffer also returns true when the session stopped during the fill. The flag
            // carries that out of the inner loop, since break leaves only one level.
            if (Status() != PLAYING) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
    }
    QX_LOG("%s", "Return. Render stethoscope audio thread is shutting down.");
}
