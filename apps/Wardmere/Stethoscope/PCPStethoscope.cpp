/*
 * Runs a stethoscope session on 8 kHz audio taken from robot messages or, if the ini file asks for
 * it, from a WAV file looped on its own thread. StartSession sets PLAYING before starting the
 * threads, because the file loop runs only in that status; StopSession leaves PLAYING first and
 * then joins the file thread. Both sources meet in RenderPCPAudio, which doubles the rate and
 * feeds the base class's writers. The WAV path and switch are shared by all instances, while the
 * status, filter mode and wave stop flag each have a mutex in the object.
 */
#include "apps/Wardmere/Stethoscope/PCPStethoscope.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/ThreadName.h"
#include "Farrowby/StethoscopeAudio.h"
#include "Farrowby/WaveRead.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"
#include "apps/Wardmere/Stethoscope/StethoscopeState.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace {
const std::string kCommandPrefix = "device -name PCPStethoscope -action ";
const char* const kOnText =
    "Stethoscope is on. Microphone on the Morvessa Vuradi Device is off. Press stop to speak "
    "with your party.";
constexpr int kPcpFrameBytes = 320;  // 20 ms at 8 kHz
constexpr int kNotReadyBox = 9;

std::atomic<bool> g_pcpWavPlayEnabled{false};
std::mutex g_pcpWavMutex;
std::string g_pcpWavFilePath;
}  // namespace

bool PCPStethoscope::WavPlayEnabled() {
    return g_pcpWavPlayEnabled.load();
}

std::string PCPStethoscope::WavFilePath() {
    std::lock_guard lock(g_pcpWavMutex);
    return g_pcpWavFilePath;
}

// The work buffer holds kMaxRenderBytes of 16-bit input, hence half that many samples. Doubling
// the rate gives kMaxRenderBytes samples, the size of the second buffer; both have a few spare.
PCPStethoscope::PCPStethoscope(StethoscopeContext context)
    : StethoscopeNonSerial(std::move(context)),
      m_workBuffer(kMaxRenderBytes / 2 + 4, 0),
      m_upsampledBuffer(kMaxRenderBytes + 8, 0) {
    m_volume.Initialize(StethoscopeVolumeControl::kLocalMode, ReadVideoSetupInt("Volume", 50),
                        ReadVideoSetupInt("PCPStethoscopeVolume", 50));
    InitializeWavPlayIfNeeded();
}

PCPStethoscope::~PCPStethoscope() {
    QX_LOG_ENTER();
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "PCPStethoscopeVolume",
                         m_volume.VolumeForMode(StethoscopeVolumeControl::kStethoscopeMode));
    if (Status() == PLAYING) StopSession(false);
    // Whatever the status, no thread of this object outlives it.
    ShutdownAudioRenderThread();
    ShutdownWaveFileCaptureThread();
    QX_LOG_RETURN();
}

void PCPStethoscope::InitializeWavPlayIfNeeded() {
    int doWavPlay = 0;
    const auto mainIni = IniUtils::IniFile::GetVIXAIniPath();
    IniUtils::ReadValue<int>(mainIni, "PCPStethoscope", "DoWAVPlay", &doWavPlay, 0, 32);
    QX_LOG("Play from WAV file: returned %d from ini file.", doWavPlay != 0 ? 1 : 0);
    if (!doWavPlay) return;
    std::string path;
    IniUtils::ReadValue<std::string>(mainIni, "PCPStethoscope", "WAVFile", &path, "", 1024);
    QX_LOG("WAV file is %s", path.c_str());
    std::lock_guard lock(g_pcpWavMutex);
    // The path is stored before the switch goes on, so a thread that sees WAV play enabled also
    // finds the path. An empty path leaves it off.
    g_pcpWavFilePath = path;
    g_pcpWavPlayEnabled = !path.empty();
}

int PCPStethoscope::FilterMode() const {
    std::lock_guard lock(m_filterMutex);
    return m_filterMode;
}

void PCPStethoscope::SetFilterMode(int mode) {
    {
        std::lock_guard lock(m_filterMutex);
        m_filterMode = mode;
    }
    // Sent after the filter lock is released. Mode 1, for example, ends the command in
    // "setfilter,1"; a later start command repeats the stored mode.
    SendRobotCommand(kCommandPrefix + "setfilter," + std::to_string(mode));
}

void PCPStethoscope::OnStartStop() {
    const int status = Status();
    // STOPPING is passed on as well, but StartSession turns it away unless the stop has finished
    // in the meantime.
    if (status == IDLE || status == STOPPING || status == UNAVAILABLE)
        StartSession();
    else if (status == PLAYING)
        StopSession(false);
    else
        QX_LOG("WARNING: Unhandled status when user clicked start/stop button: %d", status);
}

void PCPStethoscope::StopIfPlaying() {
    if (Status() == PLAYING) StopSession(false);
}

void PCPStethoscope::ShowNotReadyMessage() {
    Jandrel::DisplayBlueBoxMessage(kNotReadyBox);
}

void PCPStethoscope::StartSession() {
    QX_LOG_ENTER();
    StethoscopeNonSerial::StartSession();
    {
        std::lock_guard lock(m_statusMutex);
        if (Status() == PLAYING || Status() == STOPPING) {
            QX_LOG("%s",
                   "Return. Starting PCP session but status was already PLAYING or STOPPING.");
            return;
        }
        // Set in the same hold of the lock as the test, so of two simultaneous starts only one
        // goes on. It must also come before the wave thread starts, whose loop ends as soon as the
        // status is not PLAYING.
        SetStatus(PLAYING);
    }
    PostStethoscopeStateToVideo(1);
    // Starts the filter from silence; otherwise the first samples would be interpolated with the
    // end of the previous session. This has to precede the wave thread, which renders through the
    // same history.
    m_history.fill(0);
    RequestSecondaryAudio();
    StartAudioRenderThread();
    if (WavPlayEnabled()) StartWaveReadThread();
    SendRobotCommand(kCommandPrefix + "start," + std::to_string(FilterMode()) + ",0");
    m_volume.SwitchMode(StethoscopeVolumeControl::kStethoscopeMode);
    ShowStatusText(kOnText, true, false);
    QX_LOG_RETURN();
}

void PCPStethoscope::StopSession(bool quiet) {
    QX_LOG_ENTER();
    StethoscopeNonSerial::StopSession(quiet);
    {
        std::lock_guard lock(m_statusMutex);
        if (Status() != PLAYING) {
            QX_LOG("%s", "Return. Already stopping");
            return;
        }
        // Leaving PLAYING also makes the wave loop finish at its next status check, even before
        // its stop flag is set.
        SetStatus(STOPPING);
    }
    PostStethoscopeStateToVideo(0);
    StopSecondaryAudio();
    SendRobotCommand(kCommandPrefix + "stop");
    // quiet suppresses only this text; the rest of the stop is the same.
    if (!quiet) ShowStatusText("Stethoscope is off.", false, false);
    {
        std::lock_guard lock(m_statusMutex);
        SetStatus(IDLE);
    }
    ShutdownAudioRenderThread();
    ShutdownWaveFileCaptureThread();
    m_volume.SwitchMode(StethoscopeVolumeControl::kLocalMode);
    if (g_stethoscopeState) g_stethoscopeState->SetValue(2);
    QX_LOG_RETURN();
}

// ---- robot audio ----

void PCPStethoscope::OnAudioMessage(const std::uint8_t* data, std::size_t length) {
    // With WAV play on, robot audio is dropped, so the file is the only source using the work
    // buffer and filter history.
    if (WavPlayEnabled() || !data) return;
    std::size_t bytes = 0;
    std::uint32_t id = 0;
    const std::int16_t* payload = PCPStetAudioMessage::UnpackAudioMessage(data, length, bytes, id);
    if (!payload) return;
    int samples = 0;
    // A payload too big for the frame leaves samples at 0, so nothing is rendered. Its id is still
    // recorded below, and the following message does not count as a loss.
    if (bytes <= sizeof(m_messageFrame)) {
        std::memcpy(m_messageFrame.data(), payload, bytes);
        samples = static_cast<int>(bytes / 2);
    } else {
        m_messageFrame.fill(0);
    }
    if (id != 0 && id != m_lastMessageId + 1) {
        if (m_logMessageLoss)
            QX_LOG("Detected loss. Last_Message_ID: %d, Current_Message_ID: %d",
                   static_cast<int>(m_lastMessageId), static_cast<int>(id));
        Conceal(samples);
        ShowNotReadyMessage();
    }
    RenderPCPAudio(m_messageFrame.data(), samples * 2);
    m_lastMessageId = id;
}

void PCPStethoscope::Conceal(int samples) {
    if (samples < 1) return;
    StethoscopeUtil::MakePLCAudio_HighSpeedFadeInFadeOut(
        m_concealmentFrame.data(), m_storedFrame.data(), m_messageFrame.data(), samples);
    // The length is fixed at one 20-ms frame whatever the message's size, which satisfies the
    // frame check in RenderPCPAudio.
    RenderPCPAudio(m_concealmentFrame.data(), kPcpFrameBytes);
    std::memcpy(m_storedFrame.data(), m_messageFrame.data(), std::size_t(samples) * 2);
}

// Doubles the rate: each input sample is copied and followed by a value interpolated from its four
// neighbours. Output runs two input samples late, so the furthest read, h(count + 2), is the last
// input sample and nothing beyond the block is needed.
void PCPStethoscope::Upsample(const std::int16_t* input, int count, std::int16_t* output,
                              std::array<std::int16_t, 3>& history) {
    // h: the three history samples, then the input.
    const auto h = [&](int i) -> std::int32_t { return i < 3 ? history[i] : input[i - 3]; };
    for (int k = 0; k < count; ++k) {
        output[2 * k] = static_cast<std::int16_t>(h(k + 1));
        // The weights add up to 16, and the 8 rounds before the shift. Neighbours 0, 0, 1600, 1600
        // give 12808 >> 4 = 800. Steep peaks overshoot: -32768, 32767, 32767, -32768 gives 40959,
        // which the clamp holds at 32767.
        const std::int32_t mid = (9 * h(k + 1) + 9 * h(k + 2) - h(k) - h(k + 3) + 8) >> 4;
        output[2 * k + 1] = static_cast<std::int16_t>(std::clamp(mid, -32768, 32767));
    }
    std::array<std::int16_t, 3> next;
    // Carries the last three samples into the next block so that the joint is smooth. For a block
    // of one sample, two of them still come from the old history.
    for (int i = 0; i < 3; ++i) next[i] = static_cast<std::int16_t>(h(count + i));
    history = next;
}

void PCPStethoscope::RenderPCPAudio(const std::int16_t* samples, int length) {
    if (!samples || length <= 0) return;
    // Input must be whole 20-ms frames of 320 bytes: 320 doubles to 640 and passes, 160 doubles to
    // 320 and is dropped.
    if ((length * 2) % 640 != 0) {
        QX_LOG("%s",
               "ERROR: Upsampled audio length is not an integer multiple of audio frame size. "
               "Modify PCP stethescope audio payload size in robot.");
        return;
    }
    if (length > kMaxRenderBytes) {
        QX_LOG("%s", "ERROR: Bytes received exceeds number allowed.");
        return;
    }
    std::memcpy(m_workBuffer.data(), samples, length);
    WriteRawAudio(m_workBuffer.data(), length);
    Upsample(m_workBuffer.data(), length / 2, m_upsampledBuffer.data(), m_history);
    WriteUpsampledAudio(m_upsampledBuffer.data(), length * 2);
    // The result is not needed, as StartSession has already shown the text that the stethoscope is
    // on.
    StartSecondaryAudioIfRequested();
    WriteToCircularBuffer(m_upsampledBuffer.data(), static_cast<unsigned>(length * 2));
}

// ---- WAV test source ----

void PCPStethoscope::StartWaveReadThread() {
    std::lock_guard lifecycle(m_waveLifecycleMutex);
    // A thread that ended by itself, for instance on an unreadable file, is still joinable, and
    // assigning over a joinable std::thread terminates the program.
    if (m_waveThread.joinable()) m_waveThread.join();
    {
        std::lock_guard lock(m_waveStopMutex);
        // An earlier shutdown leaves the flag set; without this reset the new thread would stop
        // after one frame.
        m_waveStop = false;
    }
    try {
        m_waveThread = std::thread(&PCPStethoscope::WaveFileAudioCaptureThread, this);
    } catch (const std::system_error&) {
        QX_LOG("%s", "Failed to create WaveFileCaptureThread");
    }
}

void PCPStethoscope::ShutdownWaveFileCaptureThread() {
    std::lock_guard lifecycle(m_waveLifecycleMutex);
    if (!m_waveThread.joinable()) return;
    {
        std::lock_guard lock(m_waveStopMutex);
        // Set under the mutex so that the change cannot slip in between the waiting thread's check
        // of the flag and its sleep, which would lose the notification.
        m_waveStop = true;
    }
    m_waveStopEvent.notify_all();
    // The thread writes into this object's buffers: joined, never given up.
    m_waveThread.join();
}

void PCPStethoscope::WaveFileAudioCaptureThread() {
    SetCurrentThreadName("WaveFileAudioCapture Thread", "Vixa", false);
    QX_LOG_ENTER();
    const std::string path = WavFilePath();
    if (path.empty()) {
        QX_LOG("%s", "Wave file path is empty.");
        return;
    }
    WaveRead reader;
    if (!reader.Init(path) || reader.SampleCount() == 0) {
        QX_LOG("%s", "Failed to read wave file.");
        return;
    }
    // At least 160 samples, because each round renders kPcpFrameBytes from this buffer even if the
    // file has fewer samples in 20 ms.
    std::vector<std::int16_t> frame(std::max<std::size_t>(reader.SamplesPer20ms(), 160), 0);
    while (Status() == PLAYING) {
        if (reader.AtEnd()) reader.Rewind();
        reader.Get20ms(frame.data());
        RenderPCPAudio(frame.data(), kPcpFrameBytes);
        std::unique_lock lock(m_waveStopMutex);
        // Paces playback at about one frame per 20 ms, yet wakes at once when a shutdown sets the
        // flag, so the join there does not wait out the interval.
        if (m_waveStopEvent.wait_for(lock, std::chrono::milliseconds(20),
                                     [this] { return m_waveStop; }))
            break;
    }
    QX_LOG_RETURN();
}
