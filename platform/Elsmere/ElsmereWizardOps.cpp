/*
 * Keeps two wizard flags and a log of the operations asked for, all under one mutex.
 * SimulateShowing sets the flags, and the operations append a line of text without looking at
 * them, so calls are logged even while the wizard is neither showing nor active.
 */
#include "Elsmere/ElsmereWizardOps.h"

bool ElsmereWizardOps::IsShowing() const {
    std::lock_guard lock(m_mutex);
    return m_showing;
}

bool ElsmereWizardOps::IsActive() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

void ElsmereWizardOps::ShowError(const std::string& text, int a, int b, int c) {
    std::lock_guard lock(m_mutex);
    // For example "ShowError No camera 1 8 0": the numbers are the last three words, since the
    // text may hold blanks.
    m_calls.push_back("ShowError " + text + " " + std::to_string(a) + " " + std::to_string(b) +
                      " " + std::to_string(c));
}

void ElsmereWizardOps::AddCamera(int index, const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back("AddCamera " + std::to_string(index) + " " + name);
}

void ElsmereWizardOps::RemoveCamera(int index) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back("RemoveCamera " + std::to_string(index));
}

void ElsmereWizardOps::SimulateShowing(bool showing, bool active) {
    std::lock_guard lock(m_mutex);
    m_showing = showing;
    m_active = active;
}

std::vector<std::string> ElsmereWizardOps::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}
