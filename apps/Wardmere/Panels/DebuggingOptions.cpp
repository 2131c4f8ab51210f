/*
 * Turns option names from the debug page into local crash tests, robot text commands and two
 * toggles. Run finds the name in a table of member pointers and calls the match on this object.
 * The local tests set g_testCrashRequested before they trigger the failure, because code after the
 * failure cannot be relied on to run. The robot actions hand a fixed text to KZAction::SendCommand
 * and look at no answer.
 */
#include "apps/Wardmere/Panels/DebuggingOptions.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "Anvelle/Logger.h"
#include "Islecote/Islecote.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/Core/TestCrashFlag.h"
#include "mfc/WinApp.h"
#include "sharedportable/Model/KZAction.h"

namespace {
// Only OK counts as yes: Cancel, Esc or closing the box all give another value, so the action is
// dropped.
bool Confirmed() {
    return AfxMessageBox("Are you sure?", MB_OKCANCEL) == IDOK;
}

void SendToRobot(const char* text) {
    KZAction::SendCommand(text);
}

// The 1000 ms sleep outlasts the 100 ms that CauseKZAbort waits, so this thread is still running
// when the process is terminated.
void AbortTestThread() {
    QX_LOG("%s", "Enter. ");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    QX_LOG("%s", "Return. ");
}
}  // namespace

DebuggingOptions& DebuggingOptions::Instance() {
    static DebuggingOptions instance;
    return instance;
}

void DebuggingOptions::CauseKZAbort() {
    if (!Confirmed()) return;
    QX_LOG("%s", "Causing abort on creating second AbortTestThread");
    g_testCrashRequested = true;
    // A joinable thread still running when the process terminates is what the crash handling
    // reports as an abort.
    std::thread running(AbortTestThread);
    // Gives the new thread time to start and log its "Enter." line before the process goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::terminate();
}

void DebuggingOptions::CauseKZException() {
    if (!Confirmed()) return;
    QX_LOG("%s", "Causing exception in main KZ process");
    g_testCrashRequested = true;
    Islecote::RaiseAccessViolation();
}

void DebuggingOptions::CrashKZRenderer() {
    if (!Confirmed()) return;
    QX_LOG("%s", "Causing crash on Renderer process");
    g_testCrashRequested = true;
    EventHandler::ForceRendererCrash();
}

void DebuggingOptions::SendTestMainAbort() {
    if (Confirmed()) SendToRobot("test main abort");
}

void DebuggingOptions::SendTestMainException() {
    if (Confirmed()) SendToRobot("test main exception");
}

void DebuggingOptions::SendTestRendererCrash() {
    if (Confirmed()) SendToRobot("test renderer crash");
}

void DebuggingOptions::SendTestMainHang() {
    if (Confirmed()) SendToRobot("test main hang");
}

void DebuggingOptions::SendTestMainCrash() {
    if (Confirmed()) SendToRobot("test main crash");
}

void DebuggingOptions::SendTestPlogicDsp() {
    // Flips first, so the command carries the new state: from the initial true, the first call
    // sends "disable_dsp". The flag records what was last sent, not what the robot reports.
    m_dspEnabled = !m_dspEnabled;
    SendToRobot(m_dspEnabled ? "test plogic enable_dsp" : "test plogic disable_dsp");
}

void DebuggingOptions::SendShowVideo() {
    m_robotVideoVisible = !m_robotVideoVisible;
    SendToRobot(m_robotVideoVisible ? "showVideo true" : "showVideo false");
}

// Resets the flags only; no command goes to the robot.
void DebuggingOptions::ResetForTests() {
    m_dspEnabled = true;
    m_robotVideoVisible = true;
}

// True means the name was found, not that the action took place: an answer of Cancel still gives
// true. optionName must not be null, since strcmp reads it.
bool DebuggingOptions::Run(const char* optionName) {
    static const struct {
        const char* name;
        void (DebuggingOptions::*action)();
    } kOptions[] = {
        {"hangRobotProcess", &DebuggingOptions::SendTestMainHang},
        {"toggleRobotVideo", &DebuggingOptions::SendShowVideo},
        {"killRobotProcess", &DebuggingOptions::SendTestMainCrash},
        {"toggleDSP", &DebuggingOptions::SendTestPlogicDsp},
        {"robotException", &DebuggingOptions::SendTestMainException},
        {"kzException", &DebuggingOptions::CauseKZException},
        {"robotAbort", &DebuggingOptions::SendTestMainAbort},
        {"kzAbort", &DebuggingOptions::CauseKZAbort},
        {"crashRobotRenderer", &DebuggingOptions::SendTestRendererCrash},
        {"crashKzRenderer", &DebuggingOptions::CrashKZRenderer},
    };
    for (const auto& option : kOptions) {
        if (std::strcmp(option.name, optionName) != 0) continue;
        (this->*option.action)();
        return true;
    }
    return false;
}
