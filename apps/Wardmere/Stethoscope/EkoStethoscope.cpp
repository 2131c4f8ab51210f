/*
 * Plays 4 kHz audio messages from the robot and controls the robot's side with text commands. Each
 * message enters through OnAudioMessage, which checks its id for gaps, and goes on to
 * RenderEkoAudio, which raises the rate fourfold and feeds the base class's writers. A session
 * ends in one of two ways, StopSession going to IDLE and the user's stop to AUDIO_SWITCHED, with
 * FinishStop as their common tail. The test that admits a start or stop and the status change that
 * follows share one hold of m_statusMutex, so two competing calls cannot both proceed.
 */
#include "apps/Wardmere/Stethoscope/EkoStethoscope.h"

#include <cstring>
#include <utility>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Farrowby/StethoscopeAudio.h"
#include "Jandrel/Jandrel.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "sharedportable/EkoStethoscopeHandler.h"

namespace {
const char* const kOnText =
    "Stethoscope is on. Microphone on the Morvessa Vuradi Device is off. Press stop to speak "
    "with your party.";
constexpr int kConcealmentBytes = 160;  // one 20-ms frame at 4 kHz
constexpr int kUpsampleFactor = 4;
constexpr int kNotReadyBox = 9;
}  // namespace

// kPrebufferBytes counts bytes, so the buffer needs half as many 16-bit samples.
EkoStethoscope::EkoStethoscope(StethoscopeContext context)
    : StethoscopeNonSerial(std::move(context)),
      m_upsampledBuffer(EkoStethoscopeHandler::kPrebufferBytes / 2, 0),
      m_handler(std::make_unique<EkoStethoscopeHandler>()) {
    m_volume.Initialize(StethoscopeVolumeControl::kLocalMode, ReadVideoSetupInt("Volume", 80),
                        ReadVideoSetupInt("EkoStethoscopeVolume", 80));
}

EkoStethoscope::~EkoStethoscope() {
    QX_LOG_ENTER();
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "EkoStethoscopeVolume",
                         m_volume.VolumeForMode(StethoscopeVolumeControl::kStethoscopeMode));
    if (Status() == PLAYING) StopSession(false);
    // Whatever the status, the render thread ends before the handler and buffers go.
    ShutdownAudioRenderThread();
    m_handler.reset();
    QX_LOG_RETURN();
}

void EkoStethoscope::OnStartStop() {
    const int status = Status();
    if (status == PLAYING)
        SwitchRemoteAudioSource();
    else if (status == IDLE || status == STOPPING || status == UNAVAILABLE ||
             status == SWITCHING_AUDIO || status == AUDIO_SWITCHED)
        StartSession();
    else
        QX_LOG("WARNING: Unhandled status when user clicked start/stop button: %d", status);
}

void EkoStethoscope::StopIfPlaying() {
    if (Status() == PLAYING) SwitchRemoteAudioSource();
}

void EkoStethoscope::SetGain(int gain) {
    // Kept as well as sent, because StartSession passes the last gain to the robot again with each
    // start command.
    m_gain = gain;
    if (m_handler) SendRobotCommand(EkoStethoscopeHandler::BuildSetGainCommand(gain));
}

void EkoStethoscope::ShowNotReadyMessage() {
    std::lock_guard lock(m_statusMutex);
    // Losses noticed while a session is stopping bring up no box, since the status has left
    // PLAYING by then.
    const int status = Status();
    if (status == PLAYING || status == UNAVAILABLE) Jandrel::DisplayBlueBoxMessage(kNotReadyBox);
}

void EkoStethoscope::StartSession() {
    QX_LOG_ENTER();
    StethoscopeNonSerial::StartSession();
    {
        std::lock_guard lock(m_statusMutex);
        const int status = Status();
        if (status == STOPPING || status == PLAYING || status == SWITCHING_AUDIO) {
            QX_LOG("%s",
                   "Return. Starting Eko session but status was already PLAYING or STOPPING or "
                   "SWITCHING_AUDIO.");
            return;
        }
        SetStatus(PLAYING);
    }
    PostStethoscopeStateToVideo(1);
    RequestSecondaryAudio();
    StartAudioRenderThread();
    if (m_handler) SendRobotCommand(EkoStethoscopeHandler::BuildStartCommand(m_gain));
    m_volume.SwitchMode(StethoscopeVolumeControl::kStethoscopeMode);
    ShowStatusText("Connecting to stethoscope.", true, false);
    QX_LOG_RETURN();
}

void EkoStethoscope::StopSession(bool quiet) {
    QX_LOG_ENTER();
    StethoscopeNonSerial::StopSession(quiet);
    {
        std::lock_guard lock(m_statusMutex);
        const int status = Status();
        // AUDIO_SWITCHED is accepted too: the robot has then had only the switch command, and a
        // real stop must still send the stop command and reach IDLE.
        if (status != PLAYING && status != SWITCHING_AUDIO && status != AUDIO_SWITCHED) {
            QX_LOG("%s", "Return. Already stopping");
            return;
        }
        SetStatus(STOPPING);
    }
    // Without a handler the command is empty, and FinishStop sends nothing.
    FinishStop(m_handler ? EkoStethoscopeHandler::BuildStopCommand() : std::string(), IDLE);
    QX_LOG_RETURN();
}

void EkoStethoscope::SwitchRemoteAudioSource() {
    QX_LOG("%s", "Switching back to normal audio.");
    StethoscopeNonSerial::StopSession(false);
    {
        std::lock_guard lock(m_statusMutex);
        if (Status() != PLAYING) return;
        SetStatus(SWITCHING_AUDIO);
    }
    FinishStop(m_handler ? EkoStethoscopeHandler::BuildSwitchAudioCommand() : std::string(),
               AUDIO_SWITCHED);
}

// The caller has already moved the status on under m_statusMutex, so this runs once per stop. That
// lock must not be held here, because it is taken again below for the final status.
void EkoStethoscope::FinishStop(const std::string& command, int finalStatus) {
    PostStethoscopeStateToVideo(0);
    StopSecondaryAudio();
    if (!command.empty()) SendRobotCommand(command);
    ShowStatusText("Stethoscope is off.", false, false);
    {
        std::lock_guard lock(m_statusMutex);
        SetStatus(finalStatus);
    }
    ShutdownAudioRenderThread();
    m_volume.SwitchMode(StethoscopeVolumeControl::kLocalMode);
}

// ---- robot audio ----

void EkoStethoscope::OnAudioMessage(const std::uint8_t* data, std::size_t length) {
    if (!data || length == 0 || !m_handler) return;
    std::uint32_t id = m_lastMessageId;
    const int samples = m_handler->UnpackAudioMessage(data, m_messageFrame.data(), length, id);
    // m_lastMessageId stays as it was, so a message that cannot be unpacked counts as a gap when
    // the next good one arrives.
    if (samples < 1) return;
    // After id 5, id 6 plays straight on. Id 9 brings one concealment frame ahead of its own
    // audio, however many messages are missing, and a repeated 5 takes the same path. Id 0 is
    // never treated as a loss.
    if (id != 0 && id != m_lastMessageId + 1) {
        if (m_logMessageLoss)
            QX_LOG("Detected loss. Last_Message_ID: %d, Current_Message_ID: %d",
                   static_cast<int>(m_lastMessageId), static_cast<int>(id));
        Conceal(samples);
        ShowNotReadyMessage();
    }
    RenderEkoAudio(reinterpret_cast<const std::uint8_t*>(m_messageFrame.data()), samples * 2);
    m_lastMessageId = id;
}

void EkoStethoscope::Conceal(int samples) {
    StethoscopeUtil::MakePLCAudio_HighSpeedFadeInFadeOut(
        m_concealmentFrame.data(), m_storedFrame.data(), m_messageFrame.data(), samples);
    RenderEkoAudio(reinterpret_cast<const std::uint8_t*>(m_concealmentFrame.data()),
                   kConcealmentBytes);
    std::memcpy(m_storedFrame.data(), m_messageFrame.data(), std::size_t(samples) * 2);
}

// The length is in bytes. An 80-sample message is 160 bytes or 20 ms at 4 kHz; it becomes 640
// bytes, which is 320 samples or the same 20 ms at 16 kHz.
void EkoStethoscope::RenderEkoAudio(const std::uint8_t* bytes, int length) {
    if (!bytes || length < 1) return;
    WriteRawAudio(bytes, length);
    if (!m_handler) return;
    m_handler->UpsampleAudioData(bytes, m_upsampledBuffer.data(), length, kUpsampleFactor, 1.0);
    WriteUpsampledAudio(m_upsampledBuffer.data(), length * kUpsampleFactor);
    // The text changes from connecting to on only here, when audio has really arrived, not when
    // the session starts.
    if (StartSecondaryAudioIfRequested()) ShowStatusText(kOnText, true, false);
    WriteToCircularBuffer(m_upsampledBuffer.data(),
                          static_cast<unsigned>(length * kUpsampleFactor));
}
