#include "Elsmere/Elsmere.h"

#include "Anvelle/Logger.h"

ElsmereBase::ElsmereBase(Completion completion) : m_completion(std::move(completion)) {}

int ElsmereBase::IsWizardActive() {
    std::lock_guard lock(m_mutex);
    return m_started && m_outcome == Outcome::Running ? 1 : 0;
}

void ElsmereBase::Start(int mode) {
    std::lock_guard lock(m_mutex);
    m_started = true;
    m_mode = mode;
    m_outcome = Outcome::Running;
}

void ElsmereBase::Exit() {
    End(Outcome::Exited);
}

void ElsmereBase::ForcedExit() {
    QX_LOG("%s", "Audio/video wizard: forced exit.");
    End(Outcome::Forced);
}

void ElsmereBase::Complete() {
    End(Outcome::Completed);
}

void ElsmereBase::End(Outcome outcome) {
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started || m_outcome != Outcome::Running) return;
        m_outcome = outcome;
        completion = m_completion;
    }
    if (completion) completion(outcome);
}

std::string ElsmereBase::ListDeviceSelections() {
    std::lock_guard lock(m_mutex);
    return m_selections;
}

void ElsmereBase::SelectDevices(const std::string& selections) {
    std::lock_guard lock(m_mutex);
    m_selections = selections;
    ++m_steps;
}

ElsmereBase::Outcome ElsmereBase::GetOutcome() {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

int ElsmereBase::StepCount() {
    std::lock_guard lock(m_mutex);
    return m_steps;
}

void ElsmereCEF::CheckMicSoundLevel() {
    std::lock_guard lock(m_checkMutex);
    ++m_micChecks;
}

void ElsmereCEF::CheckSpeakerSoundLevel() {
    std::lock_guard lock(m_checkMutex);
    ++m_speakerChecks;
}

int ElsmereCEF::MicChecks() {
    std::lock_guard lock(m_checkMutex);
    return m_micChecks;
}

int ElsmereCEF::SpeakerChecks() {
    std::lock_guard lock(m_checkMutex);
    return m_speakerChecks;
}
